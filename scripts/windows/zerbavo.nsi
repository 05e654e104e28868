; The Windows installer: the program and its resource tree into Program Files, a Start-menu
; entry, and an uninstaller named as the program expects of an installed copy (unins000.exe).
; makensis -INPUTCHARSET UTF8 -DVERSION=1.7 -DFILES=<list> -DOUTFILE=<setup.exe> -DICON=<zerbavo.ico>
;   -DPUBLISHER=<name> -DURL=<the maker's site> zerbavo.nsi
; FILES is made by scripts/test-windows.sh from the tree: install and remove lines for each of
; its top-level files and folders, so the uninstaller removes only what was installed.
Unicode true
; Debian's Wine and 64-bit Windows alike run the 64-bit stub.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define APP "zerbavo"
; The name a learner finds in the Start menu and on the desktop.
!define SHORTCUT "زيربافو"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${SHORTCUT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "InternalName" "${APP}-setup"
VIAddVersionKey /LANG=1033 "OriginalFilename" "${APP}-${VERSION}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zerbavo.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the default one.
!insertmacro MUI_LANGUAGE "Arabic"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString DESKTOP_SHORTCUT ${LANG_ARABIC} "اختصار على سطح المكتب"
LangString DESKTOP_SHORTCUT ${LANG_ENGLISH} "Desktop shortcut"
LangString PROGRAM ${LANG_ARABIC} "البرنامج"
LangString PROGRAM ${LANG_ENGLISH} "The program"

; The update flow starts the installer with "/silent"; NSIS itself only knows "/S".
!macro SILENT_ON_REQUEST
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/silent" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
!macroend


Function un.onInit
  !insertmacro SILENT_ON_REQUEST
  SetRegView 64
  SetShellVarContext all
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "$(PROGRAM)" PROGRAM
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; A copy that started this installer may still be on its way out: wait for it to let go.
  StrCpy $R2 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\zerbavo.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $R2 $R2 + 1
    ${If} $R2 >= 60
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
  !define INSTALL_PART
  !include "${FILES}"
  !undef INSTALL_PART
  WriteUninstaller "$INSTDIR\unins000.exe"
  ; An older copy's Latin-named entry gives way to the Arabic one.
  Delete "$SMPROGRAMS\${APP}.lnk"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}.lnk" "$INSTDIR\zerbavo.exe" "" "$INSTDIR\zerbavo.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zerbavo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\unins000.exe"'
  ; In place (_?=), so that whoever waits for it waits until it has done its work; started
  ; without it, the uninstaller runs a copy of itself from the temporary folder and returns at
  ; once, while the copy is still removing files.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\unins000.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(DESKTOP_SHORTCUT)" DESKTOP
  CreateShortcut "$DESKTOP\${SHORTCUT}.lnk" "$INSTDIR\zerbavo.exe" "" "$INSTDIR\zerbavo.exe" 0
SectionEnd

; The results and settings under %APPDATA%\zerbavo stay: they are the user's, and a reinstall
; or an update finds them again.
Section "Uninstall"
  !define REMOVE_PART
  !include "${FILES}"
  !undef REMOVE_PART
  ClearErrors
  Delete "$INSTDIR\unins000.exe"
  ${If} ${Errors}
    ; Run in place (_?=), as the quiet command runs it so that its caller can wait for it: the
    ; running uninstaller holds its own file open, so it and its folder go at the next restart.
    Delete /REBOOTOK "$INSTDIR\unins000.exe"
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
  Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${SHORTCUT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; After the sections, whose numbers it needs.
Function .onInit
  !insertmacro SILENT_ON_REQUEST
  SetRegView 64
  SetShellVarContext all
  ${If} ${Silent}
    ; An update keeps the desktop as the learner left it.
    ${IfNot} ${FileExists} "$DESKTOP\${SHORTCUT}.lnk"
      !insertmacro UnselectSection ${DESKTOP}
    ${EndIf}
  ${Else}
    ; Arabic is offered first whatever the system's language.
    StrCpy $LANGUAGE ${LANG_ARABIC}
    !insertmacro MUI_LANGDLL_DISPLAY
  ${EndIf}
FunctionEnd
