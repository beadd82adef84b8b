; The Windows installer: installs Plenvor for the current user only, without administrator
; rights, into %LOCALAPPDATA%\Programs\Plenvor, with a Start menu entry, an optional desktop
; shortcut, "open with" entries for .ofd (the default program for it) and .pdf (offered only),
; and an uninstaller registered under the user's "Apps & features".
;
;   makensis -DVERSION=2.0 -DSTAGE=<unpacked zip folder> -DOUTFILE=<setup.exe> installer.nsi
;
; The installer is a 64-bit program like the programs it installs: 32-bit Windows refuses to
; start it with its own message, and should it start there all the same (under an emulator),
; .onInit says why it stops. The user's settings (under HKCU\Software\Plenvor) and documents
; are never touched, by installing over an older version or by uninstalling.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!ifndef VERSION | STAGE | OUTFILE
  !error "VERSION, STAGE and OUTFILE must be defined"
!endif

!define PRODUCT "Plenvor"
!define MENU_NAME "Plenvor 票据证件打印"
!define PUBLISHER "Plenvor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plenvor"
!define CLASSES "Software\Classes"
!define OFD_PROGID "Plenvor.ofd"
!define PDF_PROGID "Plenvor.pdf"

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

Name "${MENU_NAME}"
Caption "${MENU_NAME} ${VERSION} 安装"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${STAGE}\resources\Plenvor.ico"
!define MUI_UNICON "${STAGE}\resources\Plenvor.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\plenvor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "启动 ${MENU_NAME}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${MENU_NAME} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "${PUBLISHER}"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${MENU_NAME} 只能安装在 64 位 Windows 上，这台电脑的 Windows 是 32 位的。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; The files of the zip, listed one by one so that the uninstaller removes exactly these.
!macro PLENVOR_FILES un
  !if "${un}" == ""
    SetOutPath "$INSTDIR"
    File "${STAGE}\plenvor.exe"
    File "${STAGE}\plenvor-compose.exe"
    File "${STAGE}\qt.conf"
    File "${STAGE}\README.txt"
    SetOutPath "$INSTDIR\translations"
    File "${STAGE}\translations\qtbase_zh_CN.qm"
    SetOutPath "$INSTDIR\resources"
    File "${STAGE}\resources\Plenvor.ico"
    SetOutPath "$INSTDIR"
  !else
    Delete "$INSTDIR\plenvor.exe"
    Delete "$INSTDIR\plenvor-compose.exe"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\translations\qtbase_zh_CN.qm"
    RMDir "$INSTDIR\translations"
    Delete "$INSTDIR\resources\Plenvor.ico"
    RMDir "$INSTDIR\resources"
  !endif
!macroend

Section "!${MENU_NAME}" SecProgram
  SectionIn RO
  !insertmacro PLENVOR_FILES ""
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${MENU_NAME}.lnk" "$INSTDIR\plenvor.exe" "" \
    "$INSTDIR\resources\Plenvor.ico" 0 SW_SHOWNORMAL "" "把发票、火车票和证件排到 A4 纸上打印"

  ; .ofd opens with Plenvor; .pdf only lists it under "打开方式", never as the default.
  WriteRegStr HKCU "${CLASSES}\${OFD_PROGID}" "" "OFD 电子发票"
  WriteRegStr HKCU "${CLASSES}\${OFD_PROGID}\DefaultIcon" "" "$INSTDIR\resources\Plenvor.ico"
  WriteRegStr HKCU "${CLASSES}\${OFD_PROGID}\shell\open\command" "" '"$INSTDIR\plenvor.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\.ofd" "" "${OFD_PROGID}"
  WriteRegStr HKCU "${CLASSES}\.ofd\OpenWithProgids" "${OFD_PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\${PDF_PROGID}" "" "PDF 文件"
  WriteRegStr HKCU "${CLASSES}\${PDF_PROGID}\DefaultIcon" "" "$INSTDIR\resources\Plenvor.ico"
  WriteRegStr HKCU "${CLASSES}\${PDF_PROGID}\shell\open\command" "" '"$INSTDIR\plenvor.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\.pdf\OpenWithProgids" "${PDF_PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\Applications\plenvor.exe" "FriendlyAppName" "${MENU_NAME}"
  WriteRegStr HKCU "${CLASSES}\Applications\plenvor.exe\SupportedTypes" ".ofd" ""
  WriteRegStr HKCU "${CLASSES}\Applications\plenvor.exe\SupportedTypes" ".pdf" ""
  WriteRegStr HKCU "${CLASSES}\Applications\plenvor.exe\shell\open\command" "" '"$INSTDIR\plenvor.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${MENU_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\resources\Plenvor.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Tells Explorer that the associations changed (SHCNE_ASSOCCHANGED).
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section /o "桌面快捷方式" SecDesktop
  CreateShortCut "$DESKTOP\${MENU_NAME}.lnk" "$INSTDIR\plenvor.exe" "" \
    "$INSTDIR\resources\Plenvor.ico" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "程序本身、开始菜单中的“${MENU_NAME}”，以及用它打开 OFD 文件。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "在桌面上放一个启动程序的快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  !insertmacro PLENVOR_FILES "un"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${MENU_NAME}.lnk"
  Delete "$DESKTOP\${MENU_NAME}.lnk"

  ; Only what the installer wrote: .ofd keeps another program's association if one took it.
  ReadRegStr $0 HKCU "${CLASSES}\.ofd" ""
  ${If} $0 == "${OFD_PROGID}"
    DeleteRegValue HKCU "${CLASSES}\.ofd" ""
  ${EndIf}
  DeleteRegValue HKCU "${CLASSES}\.ofd\OpenWithProgids" "${OFD_PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.ofd\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.ofd"
  DeleteRegValue HKCU "${CLASSES}\.pdf\OpenWithProgids" "${PDF_PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.pdf\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.pdf"
  DeleteRegKey HKCU "${CLASSES}\${OFD_PROGID}"
  DeleteRegKey HKCU "${CLASSES}\${PDF_PROGID}"
  DeleteRegKey HKCU "${CLASSES}\Applications\plenvor.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
