#!/usr/bin/env node
'use strict';
// sbom_validate.js FILE: checks a CycloneDX 1.5 JSON bill of materials against
// CycloneDX's own strict JSON schema, as @cyclonedx/cyclonedx-library ships it;
// exits 0 when it passes, 1 with the errors when it does not, and 2 when it
// cannot check (no such file, or the library or its validator packages missing).

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

// Loads a package from where node finds it, or else from npm's global root.
function load(name) {
  try {
    return require(name);
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND') throw error;
    const root = execFileSync('npm', ['root', '-g'], { encoding: 'utf8' }).trim();
    return require(path.join(root, name));
  }
}

// Checks the one file argv names and returns the exit status.
async function main(argv) {
  if (argv.length !== 1) {
    process.stderr.write('usage: sbom_validate.js FILE\n');
    return 2;
  }
  let text;
  try {
    text = fs.readFileSync(argv[0], 'utf8');
  } catch (error) {
    process.stderr.write(`sbom_validate: ${error.message}\n`);
    return 2;
  }
  const CDX = load('@cyclonedx/cyclonedx-library');
  const validator = new CDX.Validation.JsonStrictValidator(CDX.Spec.Version.v1dot5);
  let errors;
  try {
    errors = await validator.validate(text);
  } catch (error) {
    if (error instanceof CDX.Validation.MissingOptionalDependencyError) {
      process.stderr.write(`sbom_validate: ${error.message}\n`);
      return 2;
    }
    if (error instanceof SyntaxError) {
      process.stderr.write(`sbom_validate: ${argv[0]}: not JSON: ${error.message}\n`);
      return 1;
    }
    throw error;
  }
  if (errors === null) {
    process.stdout.write(`${argv[0]}: valid CycloneDX 1.5 (strict schema, @cyclonedx/cyclonedx-library ${libraryVersion()})\n`);
    return 0;
  }
  for (const e of errors) {
    const params = { ...e.params };
    if (Array.isArray(params.allowedValues) && params.allowedValues.length > 12) {
      params.allowedValues = `${params.allowedValues.length} values: ${params.allowedValues.slice(0, 6).join(', ')}, ...`;
    }
    const detail = Object.keys(params).length ? ` ${JSON.stringify(params)}` : '';
    process.stderr.write(`${argv[0]}: ${e.instancePath || '/'}: ${e.message}${detail}\n`);
  }
  return 1;
}

// The version of the library that did the check, for the record.
function libraryVersion() {
  try {
    return load('@cyclonedx/cyclonedx-library/package.json').version;
  } catch {
    return 'unknown';
  }
}

main(process.argv.slice(2)).then((code) => { process.exitCode = code; }, (error) => {
  process.stderr.write(`sbom_validate: ${error.stack || error}\n`);
  process.exitCode = 2;
});
