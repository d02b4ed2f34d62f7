@echo off
rem Takes one random number from randexit.exe, the one beside this file, or
rem stops when there is none. cmd.exe reports a program that it cannot start
rem as 9009, so a draw of 9009 is refused too: one draw in 2^32.
setlocal
rem A variable named ERRORLEVEL, from the environment or a calling script,
rem would shadow the exit status in %ERRORLEVEL%; setlocal keeps it, so it
rem is cleared here, and the caller gets it back at the end. A parent whose
rem names are case-sensitive can pass several, ERRORLEVEL and errorlevel,
rem and each set clears one, so it clears until none is left.
:clear
if defined ERRORLEVEL (
    set "ERRORLEVEL="
    goto clear
)
set "RANDEXIT=%~dp0randexit.exe"
if not exist "%RANDEXIT%" (
    >&2 echo randexit: no random number, randexit.exe is not beside this batch file
    exit /b 1
)
"%RANDEXIT%"
set NUMBER=%ERRORLEVEL%
if %NUMBER% LSS 0 (
    >&2 echo randexit: no random number, the system generator failed
    exit /b 1
)
if %NUMBER% EQU 9009 (
    >&2 echo randexit: no random number, randexit.exe could not be started
    exit /b 1
)
echo Your number is %NUMBER%
exit /b 0
