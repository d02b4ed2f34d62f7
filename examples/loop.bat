@echo off
rem Prints ten random numbers, one a line, from randexit.exe, the one beside
rem this file, and stops at the first run that gave none. cmd.exe reports a
rem program that it cannot start as 9009, so a draw of 9009 is refused too:
rem one draw in 2^32. A loop of goto, not of for: each %ERRORLEVEL% is then
rem read after its run, not when a block is read, and exit /b ends it at once.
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
set DRAWN=0
:draw
if %DRAWN% EQU 10 exit /b 0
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
echo %NUMBER%
set /a DRAWN+=1
goto draw
