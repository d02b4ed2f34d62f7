@echo off
rem failure.bat EXE: runs EXE once and tells a failed draw apart from a number
rem the way the README's example does.
"%~1"
echo status %ERRORLEVEL%
if %ERRORLEVEL% LSS 0 (
    echo failed
) else (
    echo number
)
exit /b 0
