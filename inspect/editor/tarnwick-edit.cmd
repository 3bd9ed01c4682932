@echo off
rem Starts the league editor of tarnwick-inspect in the browser, on the folder
rem dropped on this file or, started by a double-click, on the folder this file
rem is in.  tarnwick-inspect.exe is taken from beside this file, or else from
rem the PATH.  The window stays open while the editor runs; close it, or use
rem the page's Quit, to stop it.
setlocal
set "league=%~1"
if "%league%"=="" set "league=%~dp0."
set "inspect=%~dp0tarnwick-inspect.exe"
if not exist "%inspect%" set "inspect=tarnwick-inspect.exe"
"%inspect%" edit "%league%"
if errorlevel 1 pause
