@echo off
rem Prints ten random numbers, one a line, and stops at the first failed draw.
setlocal EnableDelayedExpansion
for /L %%i in (1,1,10) do (
    randexit.exe
    if !ERRORLEVEL! LSS 0 (
        echo randexit: no random number, the system generator failed 1>&2
        exit /b 1
    )
    echo !ERRORLEVEL!
)
exit /b 0
