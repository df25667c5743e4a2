; The Windows installer of Quorvane, built by scripts/windows-package.sh
; with makensis, which passes:
;   VERSION, VERSION4 (four numbers), PUBLISHER, COPYRIGHT, SUMMARY,
;   WEB_ADDRESS,
;   ICON (the program's .ico), SIDE_PICTURE and HEADER_PICTURE (the
;   installer's pictures, BMP), LICENSE_FILE (LICENSE.txt of the files:
;   Quorvane's licence and those of what it ships), SIZE_KB (the installed
;   files' size),
;   INSTALL_FILES and UNINSTALL_FILES (the lists of files to put in place
;   and to remove: the same files as the portable zip), OUTFILE.
; Per machine, into Program Files; Start-menu entries for Quorvane and its
; demo slave; an uninstaller that Settings > Apps lists and that removes
; exactly what was installed. Pages: welcome, licence, folder, progress,
; and a finish page whose "Start Quorvane" is ticked.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Program Files and HKLM are the administrator's.
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define SHORTCUT "$SMPROGRAMS\Quorvane.lnk"
!define DEMO_SHORTCUT "$SMPROGRAMS\Quorvane demo slave.lnk"

Name "Quorvane"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quorvane ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Quorvane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorvane ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${COPYRIGHT}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Quorvane's own pictures in place of NSIS's.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_PICTURE}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER_PICTURE}"
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "Quorvane's licence, and the licences of the Qt and MinGW runtime and the libmodbus it ships."
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Ticked: Quorvane starts when the finish page is closed with Finish.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quorvane"
!define MUI_FINISHPAGE_RUN_FUNCTION StartQuorvane
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

; The installer runs as administrator; Quorvane is started by the shell
; (Explorer) instead, so that it runs with the user's own rights.
Function StartQuorvane
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\quorvane.exe"'
FunctionEnd

Section "Quorvane"
  !include "${INSTALL_FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0 \
    SW_SHOWNORMAL "" "${SUMMARY}"
  ; A console window with the demo slave on 127.0.0.1:1502.
  CreateShortcut "${DEMO_SHORTCUT}" "$INSTDIR\quorvane-demo-slave.exe" "" "$INSTDIR\quorvane.exe" 0 \
    SW_SHOWNORMAL "" "Modbus slave on 127.0.0.1, port 1502, to try Quorvane without a device"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_ADDRESS}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\quorvane.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only the installed files go, each by name, and then their folders if
; nothing else is left in them: what a user put in the folder stays.
Section "Uninstall"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Delete "${DEMO_SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
