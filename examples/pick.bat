@echo off
rem pick.bat N: prints a random number from 1 to N, each as likely as the
rem others, for N from 2 to 156, from randexit.exe, the one beside this file,
rem or stops when there is none. randexit.exe's numbers are not uniform, but
rem the last three digits of a nine-digit one are its last byte, which is,
rem over 100 to 255: so this draws until a number has nine digits, takes V,
rem those digits minus 100 (0 to 155), draws again while V is at or above the
rem largest multiple of N up to 156, and prints V modulo N, plus 1. cmd.exe
rem reports a program that it cannot start as 9009, so a draw of 9009 is
rem refused too: one draw in 2^32. At least 29.6 % of draws are taken (58.6 %
rem have nine digits, and at least 79 of 156 values of V are kept), so it stops
rem after 100 draws in a row that it could not take: an exe that never gives
rem a nine-digit number would keep it drawing for ever, and an honest one draws
rem 100 in vain with odds below 1e-15.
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
rem N must be a number written out as such: it is compared with delayed
rem expansion, and taken only as one of the numbers 2 to 156, written as
rem set /a writes them (a leading 0 would make it octal). A quote in the
rem argument still ends the quoted set below, as cmd parses the line before
rem delayed expansion, so never pass pick.bat untrusted text. The exe's path
rem is read before, since delayed expansion would take a "!" in it for a
rem variable.
set "RANDEXIT=%~dp0randexit.exe"
set "N=%~1"
set "VALID="
setlocal EnableDelayedExpansion
if not defined N (
    >&2 echo randexit: no number picked, pick.bat needs N, a whole number from 2 to 156
    exit /b 1
)
for /L %%n in (2,1,156) do if "!N!" == "%%n" set "VALID=%%n"
if not defined VALID (
    >&2 echo randexit: no number picked, N must be a whole number from 2 to 156
    exit /b 1
)
endlocal & set "N=%VALID%"
if not exist "%RANDEXIT%" (
    >&2 echo randexit: no random number, randexit.exe is not beside this batch file
    exit /b 1
)
set /a "LIMIT=156 - 156 %% N"
set DRAWS=0
:draw
if %DRAWS% EQU 100 (
    >&2 echo randexit: no random number, randexit.exe gave none to pick from in 100 draws
    exit /b 1
)
set /a DRAWS+=1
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
if %NUMBER% LSS 100000000 goto draw
set /a "V=NUMBER %% 1000 - 100"
if %V% GEQ %LIMIT% goto draw
set /a "PICK=V %% N + 1"
echo %PICK%
exit /b 0
