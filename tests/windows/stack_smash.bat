@echo off
rem stack_smash.bat EXE: runs EXE, which overruns its stack, and prints its status.
"%~1" >nul
echo status %ERRORLEVEL%
if %ERRORLEVEL% LSS 0 (echo negative) else (echo not-negative)
exit /b 0
