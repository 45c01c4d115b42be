; The 64-bit Windows installer, made by scripts/windows.sh with Debian's makensis:
;
;   makensis -DVERSION=<x.y.z> -DVERSION4=<x.y.z.w> -DSIZE_KB=<n> -DLICENSE=<licence.rtf> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> vellaro.nsi
;
; The licence page shows the RTF file as it is; windows.sh writes it from LICENSE, line for line,
; in a size at which every line fits the page's box, so no line is wrapped again.
;
; files.nsh lists what is installed, in a fixed order: SetOutPath and File lines (the macro
; VellaroFiles), and each file and folder for a macro of this script to act on (VellaroEachFile,
; VellaroEachFolder).
;
; Neither the installer nor the uninstaller touches a file while Vellaro runs: the program holds
; the mutex Vellaro-Running (ui/session/Running_win.cpp), as installers have long looked for, and
; any file still in use by some process (a copy without the mutex, one in another session) cannot
; be opened for writing. The user is asked to close it (Retry/Cancel); a silent run ends with
; exit code 3 instead. Exit codes: 0 done, 1 cancelled by the user, 2 not all files could be
; written or removed, 3 Vellaro is running, 4 a newer version is installed (a downgrade; /S
; refuses it unless /ALLOWDOWNGRADE is given).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times in the installer: the same files give the same bytes.
SetDateSave off
ManifestDPIAware true
RequestExecutionLevel admin
; A file that cannot be written is retried or the installation ends, never skipped.
AllowSkipFiles off

!define NAME "Vellaro"
!define PUBLISHER "The Vellaro developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellaro"
!define EXIT_INCOMPLETE 2
!define EXIT_RUNNING 3
!define EXIT_NEWER_INSTALLED 4

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "${FILES}"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "vellaro.ico"
!define MUI_UNICON "vellaro.ico"
!define MUI_COMPONENTSPAGE_NODESC
; Both languages on the language page, whatever the system's code page.
!define MUI_LANGDLL_ALLLANGUAGES

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_RESERVEFILE_LANGDLL

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT License; Qt under the LGPL 3"

LangString Running ${LANG_ENGLISH} "Vellaro is running. Close it, then press Retry to go on, or press Cancel to leave everything as it is."
LangString Running ${LANG_RUSSIAN} "Vellaro запущен. Закройте его и нажмите «Повтор», чтобы продолжить, или нажмите «Отмена», чтобы ничего не менять."
LangString FileInUse ${LANG_ENGLISH} "A file of Vellaro is in use:$\r$\n$R8$\r$\nClose the program that uses it, then press Retry to go on, or press Cancel to leave everything as it is."
LangString FileInUse ${LANG_RUSSIAN} "Файл Vellaro используется:$\r$\n$R8$\r$\nЗакройте программу, которая его использует, и нажмите «Повтор», чтобы продолжить, или нажмите «Отмена», чтобы ничего не менять."
LangString Downgrade ${LANG_ENGLISH} "Vellaro $R0 is installed, a newer version than this one (${VERSION}). Replace it with ${VERSION}?"
LangString Downgrade ${LANG_RUSSIAN} "Установлен Vellaro $R0, более новая версия, чем эта (${VERSION}). Заменить его версией ${VERSION}?"
LangString NotRemoved ${LANG_ENGLISH} "Not all of Vellaro's files could be removed. Vellaro stays in the list of installed programs: close whatever uses its files and uninstall it again."
LangString NotRemoved ${LANG_RUSSIAN} "Не все файлы Vellaro удалось удалить. Vellaro остаётся в списке установленных программ: закройте то, что использует его файлы, и удалите его ещё раз."
LangString SectionProgram ${LANG_ENGLISH} "Vellaro and a Start-menu shortcut"
LangString SectionProgram ${LANG_RUSSIAN} "Vellaro и ярлык в меню «Пуск»"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_RUSSIAN} "Ярлык на рабочем столе"

; The language: that of Windows' display when it is English or Russian, otherwise the user's
; choice on the language page (silently: English). The uninstaller speaks the installer's.
!macro ChooseLanguage
    System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
    IntOp $0 $0 & 0x3FF
    ${If} $0 = 0x19
        StrCpy $LANGUAGE ${LANG_RUSSIAN}
    ${ElseIf} $0 = 0x09
        StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${Else}
        StrCpy $LANGUAGE ${LANG_ENGLISH}
        !insertmacro MUI_LANGDLL_DISPLAY
    ${EndIf}
!macroend

; For each file: $R9 becomes what the user is told if the file exists and cannot be opened for
; writing (some process has it open or runs it); the first such file is named.
!macro FileInUse UN PATH
    ${If} $R9 == ""
        StrCpy $R8 "${PATH}"
        Call ${UN}FileInUse
    ${EndIf}
!macroend

!macro MutexHeld NAME
    ${If} $R9 == ""
        ; SYNCHRONIZE; a mutex that may not be opened (ERROR_ACCESS_DENIED) exists all the same.
        System::Call 'kernel32::OpenMutexW(i 0x100000, i 0, w "${NAME}") p .R4 ?e'
        Pop $R3
        ${If} $R4 P<> 0
            System::Call 'kernel32::CloseHandle(p R4)'
            StrCpy $R9 "$(Running)"
        ${ElseIf} $R3 = 5
            StrCpy $R9 "$(Running)"
        ${EndIf}
    ${EndIf}
!macroend

!macro RunningCheck UN
Function ${UN}FileInUse
    ${If} ${FileExists} "$R8"
        ClearErrors
        FileOpen $R7 "$R8" a
        ${If} ${Errors}
            StrCpy $R9 "$(FileInUse)"
        ${Else}
            FileClose $R7
        ${EndIf}
    ${EndIf}
FunctionEnd

; $R9: "" when Vellaro is not running and its files are free, else what the user is told.
Function ${UN}Running
    StrCpy $R9 ""
    !insertmacro MutexHeld "Global\Vellaro-Running"
    !insertmacro MutexHeld "Vellaro-Running"
    !insertmacro VellaroEachFile FileInUse "${UN}"
    ; The uninstaller runs from a copy of itself, unless started with _?=.
    !if "${UN}" == ""
        !insertmacro FileInUse "" "$INSTDIR\uninstall.exe"
    !endif
FunctionEnd

; Asks the user to close Vellaro until it is closed or the user cancels (at once when silent).
; $R9: "" once it is closed.
Function ${UN}WaitUntilClosed
    again:
    Call ${UN}Running
    StrCmp $R9 "" 0 +2
    Return
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R9" /SD IDCANCEL IDRETRY again
FunctionEnd
!macroend
!insertmacro RunningCheck ""
!insertmacro RunningCheck "un."

; Before anything is changed: quits with EXIT_RUNNING when the user leaves Vellaro running.
!macro QuitWhileRunning UN
    Call ${UN}WaitUntilClosed
    ${If} $R9 != ""
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
!macroend
; In a section: the installation ends there, with EXIT_RUNNING.
!macro AbortWhileRunning UN
    Call ${UN}WaitUntilClosed
    ${If} $R9 != ""
        DetailPrint "$R9"
        SetErrorLevel ${EXIT_RUNNING}
        Abort
    ${EndIf}
!macroend

; Asks before a newer installed version is replaced; silently refuses unless /ALLOWDOWNGRADE.
Function RefuseDowngrade
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $R0 == ""
        Return
    ${EndIf}
    ${VersionCompare} "${VERSION}" "$R0" $R1
    ${If} $R1 <> 2
        Return
    ${EndIf}
    ${GetParameters} $R2
    ClearErrors
    ${GetOptions} "$R2" "/ALLOWDOWNGRADE" $R3
    ${IfNot} ${Errors}
        Return
    ${EndIf}
    MessageBox MB_YESNO|MB_ICONQUESTION "$(Downgrade)" /SD IDNO IDYES replace
    SetErrorLevel ${EXIT_NEWER_INSTALLED}
    Quit
    replace:
FunctionEnd

Section "$(SectionProgram)" SectionProgram
    SectionIn RO
    ; The user may have started it since the first page.
    !insertmacro AbortWhileRunning ""
    !insertmacro VellaroFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\vellaro.exe" "" "$INSTDIR\vellaro.exe" 0
    Delete "$DESKTOP\${NAME}.lnk"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellaro.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallerLanguage" "$LANGUAGE"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section /o "$(SectionDesktop)" SectionDesktop
    CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\vellaro.exe" "" "$INSTDIR\vellaro.exe" 0
SectionEnd

!macro RemoveFile UN PATH
    Delete "${PATH}"
!macroend
!macro RemoveFolder UN PATH
    RMDir "${PATH}"
!macroend

; The program's files go first: if one stays, so do the shortcuts, the uninstaller and its entry,
; and the uninstaller says so and ends with EXIT_INCOMPLETE.
Section "Uninstall"
    !insertmacro AbortWhileRunning "un."
    ClearErrors
    !insertmacro VellaroEachFile RemoveFile "un."
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "$(NotRemoved)" /SD IDOK
        SetErrorLevel ${EXIT_INCOMPLETE}
        Abort
    ${EndIf}
    !insertmacro VellaroEachFolder RemoveFolder "un."
    Delete "$SMPROGRAMS\${NAME}.lnk"
    Delete "$DESKTOP\${NAME}.lnk"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Function .onInit
    SetRegView 64
    SetShellVarContext all
    !insertmacro ChooseLanguage
    Call RefuseDowngrade
    !insertmacro QuitWhileRunning ""
    ; An upgrade keeps the desktop shortcut the user chose before.
    ${If} ${FileExists} "$DESKTOP\${NAME}.lnk"
        !insertmacro SelectSection ${SectionDesktop}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    ReadRegStr $LANGUAGE HKLM "${UNINSTALL_KEY}" "InstallerLanguage"
    ${If} $LANGUAGE == ""
        !insertmacro ChooseLanguage
    ${EndIf}
    !insertmacro QuitWhileRunning "un."
FunctionEnd
