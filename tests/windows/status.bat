@echo off
rem status.bat EXE [ARGUMENT...]: runs EXE once, as a user's script would, and
rem prints its %ERRORLEVEL% and whether "if %ERRORLEVEL% LSS 0" takes it for
rem a failure, the way the README's example tells a failed draw from a number.
rem A variable named ERRORLEVEL would shadow the exit status, so none is kept.
setlocal
set "ERRORLEVEL="
"%~1" %2 %3 %4 >nul
echo status %ERRORLEVEL%
if %ERRORLEVEL% LSS 0 (
    echo negative
) else (
    echo not-negative
)
exit /b 0
