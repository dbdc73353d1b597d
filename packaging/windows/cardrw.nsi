; The cardrw installer: the programs into Program Files, Start-menu entries for the two windows and
; an uninstaller listed in Add/Remove Programs. scripts/build-windows.sh runs makensis with
; VERSION, STAGE (the laid-out programs), FILES (the lists of what to install and remove, made
; from STAGE), ICON and OUTFILE defined. The uninstaller removes what was installed and nothing
; else, so a folder the person chose keeps its other files.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\cardrw"

Name "cardrw ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cardrw"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "cardrw"
VIAddVersionKey /LANG=1033 "CompanyName" "the cardrw authors"
VIAddVersionKey /LANG=1033 "FileDescription" "cardrw ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 the cardrw authors, MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section "cardrw"
    SetShellVarContext all
    !include "${FILES}.install.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\cardrw"
    CreateShortcut "$SMPROGRAMS\cardrw\cardrw.lnk" "$INSTDIR\cardrw.exe"
    CreateShortcut "$SMPROGRAMS\cardrw\cardrw-station.lnk" "$INSTDIR\cardrw-station.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "cardrw ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the cardrw authors"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cardrw.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\cardrw\cardrw.lnk"
    Delete "$SMPROGRAMS\cardrw\cardrw-station.lnk"
    RMDir "$SMPROGRAMS\cardrw"
    !include "${FILES}.uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
