@echo off
rem draws.bat EXE COUNT OUT ERR [ARGUMENT...]: runs EXE COUNT times, as a
rem user's script would, and prints each run's %ERRORLEVEL% on a line of its
rem own. Whatever EXE writes is appended to the files OUT and ERR.
setlocal EnableDelayedExpansion
rem A variable named ERRORLEVEL would shadow the exit status, so none is kept.
set "ERRORLEVEL="
for /L %%i in (1,1,%~2) do (
    "%~1" %5 %6 %7 >>"%~3" 2>>"%~4"
    echo !ERRORLEVEL!
)
exit /b 0
