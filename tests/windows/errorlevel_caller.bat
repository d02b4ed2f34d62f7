@echo off
rem errorlevel_caller.bat SCRIPT: calls SCRIPT from a script that holds a
rem variable named ERRORLEVEL, as a caller may. The call is the last command,
rem so cmd's own exit status is SCRIPT's; this script's %ERRORLEVEL% would
rem read its own variable, which SCRIPT's endlocal gives back.
set ERRORLEVEL=7
call "%~1"
