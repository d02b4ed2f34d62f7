@echo off
rem errorlevel_caller.bat SCRIPT [ARGUMENT]: calls SCRIPT, with ARGUMENT if
rem given, from a script that holds a variable named ERRORLEVEL, as a caller
rem may. The call is the last command, so cmd's own exit status is SCRIPT's;
rem this script's %ERRORLEVEL% would read its own variable, which SCRIPT's
rem endlocal gives back.
set ERRORLEVEL=7
call "%~1" %2
