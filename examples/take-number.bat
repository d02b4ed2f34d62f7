@echo off
rem Takes one random number from randexit.exe, or stops when the draw failed.
randexit.exe
set NUMBER=%ERRORLEVEL%
if %NUMBER% LSS 0 (
    echo randexit: no random number, the system generator failed 1>&2
    exit /b 1
)
echo Your number is %NUMBER%
exit /b 0
