; The Windows installer: the program's folder under Program Files for all
; users, a Start-menu entry, and an uninstaller that Windows lists under
; Apps and Features. scripts/windows-build.sh makes it with makensis from
; the folder it puts together:
;   makensis -DVERSION=1.0 -DFILES=files.nsh -DUNFILES=unfiles.nsh
;            -DUNDIRS=undirs.nsh -DINUSE=inuse.nsh -DLICENSE=COPYRIGHT.txt
;            -DICON=quorvox.ico -DOUTFILE=Quorvox-1.0-setup.exe installer.nsi
; FILES and UNFILES list the folder's files, UNDIRS its folders, so the
; uninstaller removes only what was installed, even from a folder the person
; chose and shares; INUSE checks each program and library for a running
; Quorvox, which holds them.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvox"
!define PUBLISHER "The Quorvox developers"
; Exit status of a refused or failed uninstall (NSIS: 1 cancelled, 2 aborted).
!define EXIT_REFUSED 2

Name "Quorvox ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorvox"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Quorvox ${VERSION}, ${PUBLISHER}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Quorvox"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Quorvox ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Welcome to Quorvox ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs Quorvox ${VERSION}, the audio test-signal generator by ${PUBLISHER}: sine sweeps, tones and noise to check speakers, headphones and rooms.$\r$\n$\r$\nIt installs for all users and adds Quorvox to the Start menu.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "Quorvox is under the MIT License; the Qt libraries with it under the LGPL 3."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Nothing here asks you to agree to anything before you use Quorvox: these are the terms for copying it. Choose Next to go on."
!define MUI_LICENSEPAGE_BUTTON "&Next >"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Quorvox ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "Quorvox is in the Start menu.$\r$\n$\r$\nIn a console, $\"quorvox --help$\" in its folder says what it does without its window."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Run Quorvox"
!define MUI_FINISHPAGE_RUN_FUNCTION RunQuorvox
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Quorvox is removed"
!define MUI_FINISHPAGE_TEXT "Quorvox ${VERSION} has been removed from this computer."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; One of the folder's programs or libraries that a running Quorvox holds:
; Windows lets no one open it for writing while it runs. Leaves the first
; one found in $R1.
!macro QuorvoxInUse FILE
  ${If} $R1 == ""
  ${AndIf} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $R0 "${FILE}" a
    ${If} ${Errors}
      StrCpy $R1 "${FILE}"
    ${Else}
      FileClose $R0
    ${EndIf}
  ${EndIf}
!macroend

; $R1: the first file a running Quorvox holds, or "".
!macro RunningFunction UN
Function ${UN}QuorvoxRunning
  StrCpy $R1 ""
  !include "${INUSE}"
FunctionEnd

; Until Quorvox is closed, or the person gives up: then, and at once when
; silent, the run ends with EXIT_REFUSED and nothing changed.
Function ${UN}WaitForQuorvoxClosed
  Call ${UN}QuorvoxRunning
  ${DoWhile} $R1 != ""
    ${If} ${Silent}
      DetailPrint "Quorvox is running ($R1 is in use): nothing was changed."
      Call ${UN}Refused
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Quorvox is running: close every Quorvox window, and any quorvox command in a console, then choose Retry.$\r$\n$\r$\n($R1 is in use.)" \
      /SD IDCANCEL IDRETRY +2
    Call ${UN}Refused
    Call ${UN}QuorvoxRunning
  ${Loop}
FunctionEnd
!macroend
!insertmacro RunningFunction ""
!insertmacro RunningFunction "un."

Function Refused
  SetErrorLevel ${EXIT_REFUSED}
  Quit
FunctionEnd

; Runs it as the person who started the installer rather than as the
; administrator it asked for: the shell, already running, starts it.
Function RunQuorvox
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\quorvox.exe"'
FunctionEnd

; The 64-bit registry and Program Files, and the Start menu of all users.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Quorvox"
  ; Over an installed Quorvox that runs, no file could be replaced.
  Call WaitForQuorvoxClosed
  ; The folders this install makes: the install folder and those above it
  ; that are missing, up to the topmost one, which the uninstaller removes
  ; again if it is then empty. An earlier install's record stands.
  StrCpy $0 "$INSTDIR"
  StrCpy $1 ""
  ${DoUntil} ${FileExists} "$0\*.*"
    StrCpy $1 "$0"
    ${GetParent} "$0" $0
    ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
  ${Loop}
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\Quorvox.lnk" "$INSTDIR\quorvox.exe" "" "$INSTDIR\quorvox.exe" 0 \
    SW_SHOWNORMAL "" "Play sine sweeps, tones and noise to check speakers, headphones and rooms"
  ${If} $1 != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "MadeFolder" "$1"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvox"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\quorvox.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; The quiet one runs in place (_?=), so that its exit status is its own:
  ; without, it starts a copy of itself from Temp and ends at once with 0.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S _?=$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Started as uninstall.exe alone, the uninstaller runs as a copy of itself
; in a folder of its own under Temp (~nsuA.tmp), which Windows is asked to
; delete at the next restart: the copy first, then its folder, then empty.
; Nothing of Quorvox waits for the restart, so the flag stays down.
Function un.ForgetTempCopy
  ${GetParent} "$EXEDIR" $0
  ${GetFileName} "$EXEDIR" $1
  StrCpy $1 $1 4
  ${If} $0 == $TEMP
  ${AndIf} $1 == "~nsu"
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
    SetRebootFlag false
  ${EndIf}
FunctionEnd

; The install folder and those above it that the installer made, each only
; if empty: a folder the person chose may hold files of their own.
!macro RemoveFolders FLAG
  RMDir ${FLAG} "$INSTDIR"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "MadeFolder"
  StrCpy $1 "$INSTDIR"
  ${If} $0 != ""
    ${DoWhile} $1 != $0
      ${GetParent} "$1" $1
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      RMDir ${FLAG} "$1"
    ${Loop}
  ${EndIf}
!macroend

Function un.Refused
  SetErrorLevel ${EXIT_REFUSED}
  Quit
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.ForgetTempCopy
  Call un.WaitForQuorvoxClosed
FunctionEnd

Section "Uninstall"
  ; Quorvox may have started again since the question.
  Call un.WaitForQuorvoxClosed
  ClearErrors
  !include "${UNFILES}"
  ${If} ${Errors}
    ; A file still there: the uninstaller, its entry and the shortcut stay,
    ; so that it can be run again once Quorvox is closed.
    DetailPrint "Some files of Quorvox could not be removed: close Quorvox and uninstall it again."
    SetErrorLevel ${EXIT_REFUSED}
    Abort "Some files of Quorvox could not be removed: close Quorvox and uninstall it again."
  ${EndIf}
  Delete "$SMPROGRAMS\Quorvox.lnk"
  !include "${UNDIRS}"
  SetOutPath "$TEMP"  ; a folder that is the working one cannot go
  ${If} $EXEDIR == $INSTDIR
    ; Run in place, the uninstaller cannot delete itself: it and the
    ; folders go at the next restart, in that order.
    DetailPrint "uninstall.exe and its folder are removed when Windows next restarts."
    Delete /REBOOTOK "$EXEPATH"
    !insertmacro RemoveFolders /REBOOTOK
    SetRebootFlag false
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    !insertmacro RemoveFolders ""
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
