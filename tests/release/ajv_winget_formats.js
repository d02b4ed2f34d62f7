// ajv-cli's -c module for winget's official manifest schemas: their "long"
// format (a 64-bit signed integer, as winget-cli reads a return code), which
// ajv does not know. JavaScript numbers hold integers exactly up to 2^53, as
// far as any manifest of ours goes.
module.exports = function addWingetFormats(ajv) {
    ajv.addFormat("long", { type: "number", validate: (n) => Number.isSafeInteger(n) });
    return ajv;
};
