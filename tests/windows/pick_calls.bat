@echo off
rem pick_calls.bat COUNT N: calls pick.bat, the one beside this file, COUNT
rem times with N, all from one cmd, which is quicker than a cmd a call.
rem Its loop's variable is not pick.bat's: Wine's cmd gives a called batch
rem file's for loop the value of its caller's variable of the same name.
for /L %%c in (1,1,%~1) do call "%~dp0pick.bat" %~2
