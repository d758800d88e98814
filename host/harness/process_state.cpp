/*
 * Finds what a module left changed in the process, says which routine did it where that was seen,
 * and puts it back. Substitutes for the module's imports note the running routine and pass the
 * call on to Windows, while readProcessState takes snapshots that compareProcessState sets against
 * each other and against the notes. beforeRoutine and afterRoutine bracket a routine to catch a
 * filter, error mode or directory changed without a substitute seeing it. The notes are shared
 * between threads and touched under ObjectWatchLock. restoreProcessState empties the lists of
 * periods, keys and values, so the comparison has to come before it.
 */
#include "process_state.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>

#include "common/wide_text.h"
#include "object_watch.h"
#include "stand_in/loaded_module.h"

namespace {

// What the watched imports saw, each with the routine that did it.
struct Noted {
    // Means nothing while seen is false; compareProcessState hands seen on as byKnown.
    RoutineKey by;
    bool seen = false;
};
// One slot for each kind of change, so a later call overwrites an earlier one and the last routine
// to make the change is the one named.
Noted filterSet, errorModeSet, directorySet, prioritySet, threadPrioritySet, localeSet, environmentSet;
// Both are keyed by the window named in the call, also for a class change, which concerns more
// windows than that one.
std::map<HWND, RoutineKey> subclassed, classChanged;

struct Period {
    UINT period;
    RoutineKey by;
};
std::vector<Period> periods;  // begun and not yet ended, oldest first

// A registry key as the module named it: its root and the path under it.
struct KeyPath {
    // Once keyBelow has filled it, one of the four roots rootName knows; the path below carries no
    // leading backslash and is empty for the root itself.
    HKEY root = nullptr;
    std::string subkey;
};
std::map<HKEY, KeyPath> openKeys;  // the keys the module opened or created, by handle
struct CreatedKey {
    KeyPath key;
    RoutineKey by;
};
std::vector<CreatedKey> createdKeys;
struct SetValue {
    KeyPath key;
    std::string name;
    RoutineKey by;
    // Decides the way back: true writes type and data again, false deletes the value.
    bool existed;
    DWORD type;
    std::vector<BYTE> data;
};
std::vector<SetValue> setValues;  // the first setting of each value, with what it held before

// Predefined roots are constant handles, so comparing them is enough. The null answer also serves
// keyBelow as the test for "not a root", which sends it to openKeys.
const char* rootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return "HKCU";
    if (root == HKEY_LOCAL_MACHINE) return "HKLM";
    if (root == HKEY_CLASSES_ROOT) return "HKCR";
    if (root == HKEY_USERS) return "HKU";
    return nullptr;
}

// HKEY_CURRENT_USER with "Software\Tavrin" gives "HKCU\Software\Tavrin"; with an empty subkey it
// gives plain "HKCU", without a trailing backslash.
std::string pathWords(const KeyPath& key) {
    const char* root = rootName(key.root);
    return std::string(root ? root : "a key") + (key.subkey.empty() ? "" : "\\" + key.subkey);
}

// The key a handle the module holds stands for, with `subkey` below it; false for a handle it did not open through
// the watched imports.
bool keyBelow(HKEY parent, const char* subkey, KeyPath* key) {
    // A predefined root needs no earlier open call, so it is taken as it stands and openKeys is
    // not asked.
    if (rootName(parent)) {
        key->root = parent;
        key->subkey.clear();
    } else {
        // Held until the path is copied out, since another thread of the module may close the key
        // and erase the entry meanwhile.
        ObjectWatchLock locked;
        const auto found = openKeys.find(parent);
        if (found == openKeys.end()) return false;
        *key = found->second;
    }
    // Below a handle noted as "Software", the subkey "Tavrin" makes "Software\Tavrin"; directly
    // below a root it stays "Tavrin", without a leading backslash. A null or empty subkey means
    // the parent key itself.
    if (subkey && *subkey) key->subkey += (key->subkey.empty() ? "" : "\\") + std::string(subkey);
    return true;
}

// Asks by opening the key for reading, so a key that cannot be opened that way counts as absent.
bool keyExists(const KeyPath& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(key.root, key.subkey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// On false, neither type nor data may be used: the key or the value was missing or could not be
// read.
bool readValue(const KeyPath& key, const std::string& name, DWORD* type, std::vector<BYTE>* data) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(key.root, key.subkey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    DWORD bytes = 0;
    // Without a buffer this call yields just the type and the size, which the second call needs
    // for its buffer.
    LONG result = RegQueryValueExA(opened, name.c_str(), nullptr, type, nullptr, &bytes);
    if (result == ERROR_SUCCESS) {
        data->assign(bytes, 0);
        // A value of no bytes is legal; null is passed for it, as the pointer of an empty vector
        // says nothing reliable.
        result = RegQueryValueExA(opened, name.c_str(), nullptr, type, data->empty() ? nullptr : data->data(), &bytes);
        // The second call sets bytes to what it copied, which cuts off what the first call's size
        // allowed for but was not filled.
        data->resize(bytes);
    }
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

void noteOpened(HKEY handle, const KeyPath& key) {
    ObjectWatchLock locked;
    // Assigned, not inserted: Windows reuses handle values, and a reused one must take the new
    // key's path in place of the old.
    openKeys[handle] = key;
}

void noteCreated(const KeyPath& key) {
    // The maker is worked out before the lock is taken, here as in the other note functions, which
    // keeps the locked stretch down to the list itself.
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    createdKeys.push_back({key, by});
}

// Before the module sets a value the first time, what it held.
void noteSetting(HKEY handle, const char* name) {
    KeyPath key;
    // Without a path the value could be neither read now nor found again later, so a setting
    // through an unknown handle is not noted.
    if (!keyBelow(handle, nullptr, &key)) return;
    // A null name stands for the key's default value, as the empty name does, so both end up as
    // one entry.
    const std::string value = name ? name : "";
    {
        ObjectWatchLock locked;
        // Only the first setting sees what the value held before the module came. If it held 5 and
        // the module writes 6 and then 7, the entry keeps 5; a second entry would keep the
        // module's own 6. Registry names ignore case, hence lstrcmpiA.
        for (const SetValue& set : setValues)
            if (set.key.root == key.root && !lstrcmpiA(set.key.subkey.c_str(), key.subkey.c_str()) &&
                !lstrcmpiA(set.name.c_str(), value.c_str()))
                return;
    }
    SetValue set{key, value, routineMakingObjects(), false, 0, {}};
    // Has to happen before the substitute passes the call on, or the module's own data would be
    // saved as the old data.
    set.existed = readValue(key, value, &set.type, &set.data);
    ObjectWatchLock locked;
    setValues.push_back(std::move(set));
}

std::string narrow(const wchar_t* text) {
    if (!text) return "";
    // With length -1 the count includes the closing zero, so L"Run" asks for 4 bytes.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<size_t>(bytes) : 1u, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    // Drops the closing zero, leaving 3 of the 4 bytes of "Run". A failed conversion made a string
    // of one byte, which becomes empty here, so the size never falls below zero.
    out.resize(out.size() - 1);
    return out;
}

// The substitutes.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI setFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    const RoutineKey by = routineMakingObjects();
    {
        ObjectWatchLock locked;
        filterSet = {by, true};
    }
    // The module gets the real previous filter back, so a module that saves it and sets it again
    // later works as it would unwatched.
    return SetUnhandledExceptionFilter(filter);
}

UINT WINAPI setErrorMode(UINT mode) {
    const RoutineKey by = routineMakingObjects();
    {
        ObjectWatchLock locked;
        errorModeSet = {by, true};
    }
    return SetErrorMode(mode);
}

// Noted whether or not the call then succeeds: compareProcessState looks at this note only if the
// directory differs between the snapshots, so the note of a failed call does no harm.
void noteDirectory() {
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    directorySet = {by, true};
}
// Noting comes first, so that nothing of the watch runs after the real call and the module finds
// GetLastError as that call left it.
BOOL WINAPI setDirectoryA(LPCSTR path) {
    noteDirectory();
    return SetCurrentDirectoryA(path);
}
BOOL WINAPI setDirectoryW(LPCWSTR path) {
    noteDirectory();
    return SetCurrentDirectoryW(path);
}

void noteBy(Noted* noted) {
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    *noted = {by, true};
}
BOOL WINAPI setPriorityClass(HANDLE process, DWORD priority) {
    noteBy(&prioritySet);
    return SetPriorityClass(process, priority);
}
BOOL WINAPI setThreadPriority(HANDLE thread, int priority) {
    // The snapshots hold the priority of the thread that takes them, so another thread's priority
    // is passed on without a note. Ids are compared because GetCurrentThread returns a pseudo
    // handle, which would not equal a real handle to the same thread.
    if (GetThreadId(thread) == GetCurrentThreadId()) noteBy(&threadPrioritySet);
    return SetThreadPriority(thread, priority);
}
BOOL WINAPI setThreadLocale(LCID locale) {
    noteBy(&localeSet);
    return SetThreadLocale(locale);
}
// A null value removes the variable, which counts as a change like any other and is noted the same
// way.
BOOL WINAPI setVariableA(LPCSTR name, LPCSTR value) {
    noteBy(&environmentSet);
    return SetEnvironmentVariableA(name, value);
}
BOOL WINAPI setVariableW(LPCWSTR name, LPCWSTR value) {
    noteBy(&environmentSet);
    return SetEnvironmentVariableW(name, value);
}

// The variables as one string, each with its closing zero, without the extra zero that ends the
// block. For A=1 and B=2 that is 8 characters: twice three and a zero. Empty if Windows gives no
// block.
std::wstring environmentBlock() {
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    if (!strings) return block;
    // Walks from string to string until it stands on the empty one that closes the block.
    const wchar_t* end = strings;
    while (*end) end += wcslen(end) + 1;
    // Copied by length, as the zeros inside would end a plain string copy after the first
    // variable; and copied before the block is freed.
    block.assign(strings, static_cast<size_t>(end - strings));
    FreeEnvironmentStringsW(strings);
    return block;
}

// The variables of a block, "NAME=value" each.
std::vector<std::wstring> variablesOf(const std::wstring& block) {
    std::vector<std::wstring> variables;
    // For the 8 characters of A=1 and B=2 the zeros are found at 3 and 7, so at goes 0, 4, 8 and
    // stops there without adding an empty variable.
    for (size_t at = 0; at < block.size();) {
        const size_t end = block.find(L'\0', at);
        variables.push_back(block.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        if (end == std::wstring::npos) break;
        at = end + 1;
    }
    // Sorted because the comparison and the restore look variables up with binary_search, which
    // gives wrong answers on an unsorted list.
    std::sort(variables.begin(), variables.end());
    return variables;
}

std::wstring nameOf(const std::wstring& variable) {
    // The search starts at the second character so that a leading equals sign belongs to the name:
    // "=C:=C:\" gives "=C:", and "PATH=x" gives "PATH". Without an equals sign the whole text is
    // the name.
    const size_t equals = variable.find(L'=', 1);  // "=C:=C:\" names a drive's directory
    return variable.substr(0, equals);
}

MMRESULT WINAPI beginPeriod(UINT period) {
    // Called before noting, as a refused period owes no timeEndPeriod and must not appear as left
    // behind.
    const MMRESULT result = timeBeginPeriod(period);
    if (result != TIMERR_NOERROR) return result;
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    periods.push_back({period, by});
    return result;
}

MMRESULT WINAPI endPeriod(UINT period) {
    const MMRESULT result = timeEndPeriod(period);
    // A refused end leaves the list alone, so the begun period still counts as open.
    if (result != TIMERR_NOERROR) return result;
    ObjectWatchLock locked;
    // A period ends the latest begun of the same length, as Windows counts them.
    for (size_t i = periods.size(); i-- > 0;)
        if (periods[i].period == period) {
            periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    return result;
}

void noteWindowProcedure(HWND window, int index) {
    // Other indexes, such as the style or the user data, leave the window procedure alone and
    // would name the wrong routine.
    if (index != GWLP_WNDPROC) return;
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    subclassed[window] = by;
}
void noteClassProcedure(HWND window, int index) {
    // As for windows, just the class's procedure matters; its other fields pass through without a
    // note.
    if (index != GCLP_WNDPROC) return;
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    classChanged[window] = by;
}
DWORD WINAPI setClassLongA(HWND window, int index, LONG value) {
    noteClassProcedure(window, index);
    return SetClassLongA(window, index, value);
}
DWORD WINAPI setClassLongW(HWND window, int index, LONG value) {
    noteClassProcedure(window, index);
    return SetClassLongW(window, index, value);
}
// The A and W versions stay apart down to the real call, because the version used tells Windows
// whether the new procedure expects ANSI or Unicode messages.
LONG WINAPI setWindowLongA(HWND window, int index, LONG value) {
    noteWindowProcedure(window, index);
    return SetWindowLongA(window, index, value);
}
LONG WINAPI setWindowLongW(HWND window, int index, LONG value) {
    noteWindowProcedure(window, index);
    return SetWindowLongW(window, index, value);
}

LONG WINAPI createKeyExA(HKEY parent, LPCSTR subkey, DWORD reserved, LPSTR kind, DWORD options, REGSAM access,
                         LPSECURITY_ATTRIBUTES security, PHKEY made, LPDWORD disposition) {
    // A local of its own, as the module may pass null for the disposition while the watch needs
    // the answer in any case.
    DWORD how = 0;
    const LONG result = RegCreateKeyExA(parent, subkey, reserved, kind, options, access, security, made, &how);
    if (disposition) *disposition = how;
    KeyPath key;
    if (result == ERROR_SUCCESS && keyBelow(parent, subkey, &key)) {
        noteOpened(*made, key);
        // An existing key is noted as opened, so that values set through it can be traced, but not
        // as created: restoreProcessState deletes created keys with all that lies below them,
        // which would destroy data that was there before the module.
        if (how == REG_CREATED_NEW_KEY) noteCreated(key);
    }
    return result;
}
LONG WINAPI createKeyExW(HKEY parent, LPCWSTR subkey, DWORD reserved, LPWSTR kind, DWORD options, REGSAM access,
                         LPSECURITY_ATTRIBUTES security, PHKEY made, LPDWORD disposition) {
    DWORD how = 0;
    const LONG result = RegCreateKeyExW(parent, subkey, reserved, kind, options, access, security, made, &how);
    if (disposition) *disposition = how;
    KeyPath key;
    // The path is kept in the ANSI code page, since the notes are later checked and undone through
    // the A functions. A null subkey becomes an empty one and so means the parent.
    if (result == ERROR_SUCCESS && keyBelow(parent, narrow(subkey).c_str(), &key)) {
        noteOpened(*made, key);
        if (how == REG_CREATED_NEW_KEY) noteCreated(key);
    }
    return result;
}
LONG WINAPI createKeyA(HKEY parent, LPCSTR subkey, PHKEY made) {
    KeyPath key;
    // RegCreateKeyA does not tell a new key from an existing one, so the path is worked out and
    // looked up before the call; afterwards the key exists either way.
    const bool known = keyBelow(parent, subkey, &key);
    const bool existed = known && keyExists(key);
    const LONG result = RegCreateKeyA(parent, subkey, made);
    if (result == ERROR_SUCCESS && known) {
        noteOpened(*made, key);
        if (!existed) noteCreated(key);
    }
    return result;
}
LONG WINAPI openKeyExA(HKEY parent, LPCSTR subkey, DWORD options, REGSAM access, PHKEY opened) {
    const LONG result = RegOpenKeyExA(parent, subkey, options, access, opened);
    KeyPath key;
    // The handle is valid only after success, and it is noted only if its parent's path is known,
    // so paths are built up link by link from a predefined root.
    if (result == ERROR_SUCCESS && keyBelow(parent, subkey, &key)) noteOpened(*opened, key);
    return result;
}
LONG WINAPI openKeyExW(HKEY parent, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY opened) {
    const LONG result = RegOpenKeyExW(parent, subkey, options, access, opened);
    KeyPath key;
    if (result == ERROR_SUCCESS && keyBelow(parent, narrow(subkey).c_str(), &key)) noteOpened(*opened, key);
    return result;
}
LONG WINAPI openKeyA(HKEY parent, LPCSTR subkey, PHKEY opened) {
    const LONG result = RegOpenKeyA(parent, subkey, opened);
    KeyPath key;
    if (result == ERROR_SUCCESS && keyBelow(parent, subkey, &key)) noteOpened(*opened, key);
    return result;
}
LONG WINAPI setValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes) {
    // Before the real call, as noteSetting reads what the value still holds.
    noteSetting(key, name);
    return RegSetValueExA(key, name, reserved, type, data, bytes);
}
LONG WINAPI setValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes) {
    noteSetting(key, narrow(name).c_str());
    return RegSetValueExW(key, name, reserved, type, data, bytes);
}
LONG WINAPI closeKey(HKEY key) {
    {
        ObjectWatchLock locked;
        // Erased before the real close: once closed, the same handle value may be given to another
        // thread at once, and erasing then would remove that thread's fresh entry.
        openKeys.erase(key);
    }
    return RegCloseKey(key);
}

// The names of the keys under root\Software.
std::vector<std::string> softwareKeys(HKEY root) {
    // Stays empty if Software cannot be opened. Just the first level is listed, so a key made
    // deeper down does not show up here.
    std::vector<std::string> names;
    HKEY software = nullptr;
    if (RegOpenKeyExA(root, "Software", 0, KEY_READ, &software) != ERROR_SUCCESS) return names;
    char name[256];
    for (DWORD i = 0; i < 4096; ++i) {
        // The call takes the buffer's size in here and puts the name's length out, so it has to be
        // set anew each turn. Key names have at most 255 characters, so 256 hold one with its
        // zero.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(software, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(software);
    // compareProcessState and restoreProcessState search these lists with binary_search, which
    // needs them sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// Deletes a key and what lies below it: only keys the module was seen creating.
void deleteKey(HKEY root, const std::string& subkey) {
    // RegDeleteKeyA refuses a key that still has subkeys, so the function goes down first and
    // deletes from the bottom up: "Tavrin\Setup" before "Tavrin".
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ | KEY_WRITE, &opened) == ERROR_SUCCESS) {
        char name[256];
        std::vector<std::string> below;
        for (DWORD i = 0; i < 4096; ++i) {
            DWORD length = sizeof name;
            if (RegEnumKeyExA(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            // The names are gathered before a child is deleted, as deleting during the enumeration
            // would shift the indexes and skip some.
            below.emplace_back(name, length);
        }
        RegCloseKey(opened);
        for (const std::string& child : below) deleteKey(root, subkey + "\\" + child);
    }
    // Tried even if the key could not be opened above; a failure is not reported.
    RegDeleteKeyA(root, subkey.c_str());
}

BOOL CALLBACK noteChildProcedure(HWND window, LPARAM list) {
    // Asked with the version that fits the window, since the other one may answer with a handle
    // for converting calls instead of the procedure's address, and the address is what gets
    // compared with the module's range.
    const LONG_PTR procedure =
        IsWindowUnicode(window) ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
    const ULONG_PTR classProcedure =
        IsWindowUnicode(window) ? GetClassLongPtrW(window, GCLP_WNDPROC) : GetClassLongPtrA(window, GCLP_WNDPROC);
    reinterpret_cast<std::vector<WindowProcedure>*>(list)->push_back({window, procedure, classProcedure});
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

// Every top-level window of this process, on whichever thread, and its children.
BOOL CALLBACK noteWindowAndChildren(HWND window, LPARAM list) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // EnumWindows goes through the windows of the whole desktop, so those of other processes are
    // passed over, while the enumeration continues.
    if (process != GetCurrentProcessId()) return TRUE;
    noteChildProcedure(window, list);
    // Reaches children of children as well, so noteChildProcedure need not call itself.
    EnumChildWindows(window, noteChildProcedure, list);
    return TRUE;
}

std::string addressWords(const void* address, const ModuleImage* module) {
    // The module under test names its own addresses; any other address goes by the loaded module
    // it lies in, as name and offset, so base 0x10000000 and address 0x10002040 end in "+0x2040".
    // Null and addresses outside a module are written as eight hex digits.
    if (module && module->contains(address, 1)) return module->where(address);
    char name[4 * MAX_PATH], text[4 * MAX_PATH + 32];
    uintptr_t base = 0;
    if (address && moduleNameAt(address, name, sizeof name, &base))
        std::snprintf(text, sizeof text, "%s+0x%X", name, static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) - base));
    else
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// "the host's window \"Panel\"": a window as the finding names it.
std::string windowWords(HWND window) {
    // Cleared first, so a window without a title, or one that has gone, yields empty words instead
    // of leftover stack bytes.
    char title[128] = "", kind[128] = "";
    GetWindowTextA(window, title, sizeof title);
    GetClassNameA(window, kind, sizeof kind);
    return std::string("the window \"") + title + "\" (" + kind + ")";
}

std::string errorModeWords(UINT mode) {
    char text[16];
    // Padded to four digits: a mode of 3 reads "0x0003".
    std::snprintf(text, sizeof text, "0x%04X", mode);
    return text;
}

// Everything the watched imports noted, as one copy.
struct Notes {
    // compareProcessState fills this struct by position. The first seven fields share one type, so
    // a changed order there would compile and credit changes to the wrong routines.
    Noted filter, errorMode, directory, priority, threadPriority, locale, environment;
    std::map<HWND, RoutineKey> subclassed, classChanged;
    std::vector<Period> periods;
    std::vector<CreatedKey> createdKeys;
    std::vector<SetValue> setValues;
};

// The part of the state that is read around each bracketed routine as well as for a full snapshot.
struct QuickState {
    void* filter = nullptr;
    UINT errorMode = 0;
    std::wstring directory;
};

QuickState readQuickState() {
    QuickState state;
    // SetUnhandledExceptionFilter answers with the filter it replaces, so reading means setting
    // null and putting the old one back at once. Between the two calls no filter is in place.
    state.filter = reinterpret_cast<void*>(SetUnhandledExceptionFilter(nullptr));
    SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(state.filter));
    // Read the same way, by setting 0 and restoring. These calls go to Windows directly, not
    // through the substitutes, so reading leaves no note.
    state.errorMode = SetErrorMode(0);
    SetErrorMode(state.errorMode);
    wchar_t directory[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, directory);
    // Zero means the call failed, and a length of the buffer's size or more that the path did not
    // fit. Either way the directory stays empty, which restoreProcessState takes as "leave it
    // alone".
    if (length && length < MAX_PATH * 4) state.directory.assign(directory, length);
    return state;
}

// The state and what the imports had noted as a routine began.
QuickState routineBegan;
Noted filterBefore, errorModeBefore, directoryBefore;

// Two notes without a sighting are equal whatever their routines hold.
bool sameNote(const Noted& a, const Noted& b) { return a.seen == b.seen && (!a.seen || a.by == b.by); }

}  // namespace

void beforeRoutine() {
    routineBegan = readQuickState();
    ObjectWatchLock locked;
    // Copies of the notes, by which afterRoutine can tell whether a substitute noted something
    // while the routine ran.
    filterBefore = filterSet;
    errorModeBefore = errorModeSet;
    directoryBefore = directorySet;
}

void afterRoutine(const RoutineKey& routine) {
    const QuickState now = readQuickState();
    ObjectWatchLock locked;
    // Changed, and not through the watched imports (which name the innermost routine themselves).
    if (now.filter != routineBegan.filter && sameNote(filterSet, filterBefore)) filterSet = {routine, true};
    // If the mode went from 0 to 3 and the note is as it was before, no substitute named a new
    // routine, so this one gets the blame. A note that changed meanwhile stays, as it names the
    // doer more closely.
    if (now.errorMode != routineBegan.errorMode && sameNote(errorModeSet, errorModeBefore)) errorModeSet = {routine, true};
    if (now.directory != routineBegan.directory && sameNote(directorySet, directoryBefore)) directorySet = {routine, true};
}

ProcessState readProcessState() {
    ProcessState state;
    QuickState quick = readQuickState();
    state.exceptionFilter = quick.filter;
    state.errorMode = quick.errorMode;
    state.directory = std::move(quick.directory);
    // The callbacks append to the vector whose address travels as the LPARAM, in the order Windows
    // enumerates.
    EnumWindows(noteWindowAndChildren, reinterpret_cast<LPARAM>(&state.windowProcedures));
    state.priorityClass = GetPriorityClass(GetCurrentProcess());
    // This and the locale belong to the calling thread, so the two snapshots and the restore have
    // to run on the same thread to mean the same thing.
    state.threadPriority = GetThreadPriority(GetCurrentThread());
    state.threadLocale = GetThreadLocale();
    state.environment = environmentBlock();
    state.registry.currentUser = softwareKeys(HKEY_CURRENT_USER);
    state.registry.localMachine = softwareKeys(HKEY_LOCAL_MACHINE);
    return state;
}

// The snapshots decide whether something changed and the notes say who did it. Periods, created
// keys and set values have no snapshot: they come from the notes, and keys and values are checked
// against the registry as it is now. module may be null, and then no address counts as inside it.
std::vector<StateChange> compareProcessState(const ProcessState& before, const ProcessState& now,
                                             const ModuleImage* module) {
    std::vector<StateChange> changes;
    auto add = [&](const Noted& noted, const std::string& what, const std::string& words, bool intoModule,
                   const char* undone = "put it back") {
        StateChange change;
        change.undone = undone;
        change.by = noted.by;
        // False if no substitute saw the change, as when it was made by another route; change.by
        // then names nobody.
        change.byKnown = noted.seen;
        change.what = what;
        change.words = words;
        change.intoModule = intoModule;
        changes.push_back(std::move(change));
    };
    // Copied out first: naming a window may ask its thread, which must not wait on the watch's lock meanwhile.
    Notes notes;
    {
        ObjectWatchLock locked;
        // The order follows the fields of Notes.
        notes = {filterSet,  errorModeSet, directorySet, prioritySet, threadPrioritySet, localeSet,
                 environmentSet, subclassed, classChanged, periods, createdKeys, setValues};
    }
    if (now.exceptionFilter != before.exceptionFilter) {
        // One byte is enough to ask about, as a procedure's address is its first instruction.
        const bool into = module && module->contains(now.exceptionFilter, 1);
        add(notes.filter, "the unhandled-exception filter",
            "set the unhandled-exception filter (SetUnhandledExceptionFilter) and left it: " +
                addressWords(before.exceptionFilter, module) + " became " + addressWords(now.exceptionFilter, module) +
                (into ? ", inside the module, so the host's next crash after the unload would run freed code" : ""),
            into);
    }
    if (now.errorMode != before.errorMode)
        add(notes.errorMode, "the error mode",
            "changed the process's error mode (SetErrorMode) and left it: " + errorModeWords(before.errorMode) +
                " became " + errorModeWords(now.errorMode),
            false);
    if (now.directory != before.directory)
        add(notes.directory, "the current directory",
            "changed the process's current directory and left it: \"" + utf8FromWide(before.directory) + "\" became \"" +
                utf8FromWide(now.directory) + "\"",
            false);
    // The buffer holds "0x", up to eight digits and the zero, 11 characters at most. A value of 32
    // reads "0x20".
    auto number = [](unsigned long value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%lX", value);
        return std::string(text);
    };
    if (now.priorityClass != before.priorityClass)
        add(notes.priority, "the priority class",
            "changed the process's priority class (SetPriorityClass) and left it: " + number(before.priorityClass) +
                " became " + number(now.priorityClass),
            false);
    // Written in decimal, since thread priorities are signed: one below normal reads -1, not
    // 0xFFFFFFFF.
    if (now.threadPriority != before.threadPriority)
        add(notes.threadPriority, "the panel thread's priority",
            "changed the priority of the thread it was called on (SetThreadPriority) and left it: " +
                std::to_string(before.threadPriority) + " became " + std::to_string(now.threadPriority),
            false);
    if (now.threadLocale != before.threadLocale)
        add(notes.locale, "the panel thread's locale",
            "changed the locale of the thread it was called on (SetThreadLocale) and left it: " +
                number(before.threadLocale) + " became " + number(now.threadLocale),
            false);
    if (now.environment != before.environment) {
        // The first variable that differs, by name.
        const std::vector<std::wstring> was = variablesOf(before.environment), is = variablesOf(now.environment);
        std::wstring name;
        // New and changed variables are looked for first. If A=1 became A=2, the text "A=2" is not
        // in the old list, and the name is A.
        for (const std::wstring& variable : is)
            if (name.empty() && !std::binary_search(was.begin(), was.end(), variable)) name = nameOf(variable);
        // Reached with an empty name when nothing was added or changed, so what differs is a
        // variable that was removed. One finding is made, however many variables differ.
        for (const std::wstring& variable : was)
            if (name.empty() && !std::binary_search(is.begin(), is.end(), variable)) name = nameOf(variable);
        add(notes.environment, "the environment",
            "changed the process's environment variable " + utf8FromWide(name) + " and left it", false);
    }
    for (const WindowProcedure& was : before.windowProcedures)
        for (const WindowProcedure& is : now.windowProcedures) {
            // A window is judged only if both snapshots hold it; one opened or closed in between
            // matches nothing.
            if (is.window != was.window || is.procedure == was.procedure) continue;
            const void* procedure = reinterpret_cast<const void*>(is.procedure);
            const bool into = module && module->contains(procedure, 1);
            Noted noted;
            // Without an entry, noted stays unseen and the change is reported with its maker
            // unknown.
            const auto found = notes.subclassed.find(is.window);
            if (found != notes.subclassed.end()) noted = {found->second, true};
            add(noted, "the window procedure of " + windowWords(is.window),
                "subclassed " + windowWords(is.window) + " through SetWindowLong(GWL_WNDPROC) and left it: its window "
                "procedure " + addressWords(reinterpret_cast<const void*>(was.procedure), module) + " became " +
                    addressWords(procedure, module) +
                    (into ? ", inside the module, so a message to it after the unload would run freed code" : ""),
                into);
        }
    std::vector<ULONG_PTR> classesNamed;
    for (const WindowProcedure& was : before.windowProcedures)
        for (const WindowProcedure& is : now.windowProcedures) {
            if (is.window != was.window || is.classProcedure == was.classProcedure) continue;
            // One class, however many of its windows there are.
            const ULONG_PTR atom = GetClassLongPtrA(is.window, GCW_ATOM);
            // A class change shows at each of its windows. With three windows of one class, the
            // first gives the finding and the other two are skipped by their shared atom.
            if (std::find(classesNamed.begin(), classesNamed.end(), atom) != classesNamed.end()) continue;
            classesNamed.push_back(atom);
            const void* procedure = reinterpret_cast<const void*>(is.classProcedure);
            const bool into = module && module->contains(procedure, 1);
            Noted noted;
            const auto found = notes.classChanged.find(is.window);
            if (found != notes.classChanged.end()) noted = {found->second, true};
            add(noted, "the class window procedure of " + windowWords(is.window),
                "changed the window procedure of the class of " + windowWords(is.window) +
                    " through SetClassLong(GCL_WNDPROC) and left it: " +
                    addressWords(reinterpret_cast<const void*>(was.classProcedure), module) + " became " +
                    addressWords(procedure, module) +
                    (into ? ", inside the module, so a window made of it after the unload would run freed code" : ""),
                into);
        }
    // There is no snapshot of the resolution to compare. endPeriod removes what was ended, so an
    // entry still here is a begin without its end.
    for (const Period& period : notes.periods)
        add({period.by, true}, "the system timer resolution",
            "raised the system timer resolution to " + std::to_string(period.period) + " ms (timeBeginPeriod) and no "
            "timeEndPeriod ended it",
            false, "ended it");
    std::vector<std::string> createdPaths;
    for (const CreatedKey& created : notes.createdKeys) {
        // The module may have deleted the key again, which no substitute notes, so the registry
        // itself is asked.
        if (!keyExists(created.key)) continue;
        const std::string path = pathWords(created.key);
        createdPaths.push_back(path);
        add({created.by, true}, "the registry key " + path, "created the registry key " + path + " and left it", false,
            "deleted it");
    }
    for (const SetValue& set : notes.setValues) {
        const std::string path = pathWords(set.key);
        bool inCreated = false;
        for (const std::string& created : createdPaths)
            inCreated = inCreated || !lstrcmpiA(path.substr(0, created.size()).c_str(), created.c_str());
        if (inCreated) continue;
        DWORD type = 0;
        std::vector<BYTE> data;
        const bool there = readValue(set.key, set.name, &type, &data);
        // Nothing to report if the value is missing now as before, or is there with the same type
        // and bytes. A value set from 5 to 6 and back to 5 passes; one that existed and is gone
        // does not.
        if (there == set.existed && (!there || (type == set.type && data == set.data))) continue;
        const std::string value = path + "\\" + (set.name.empty() ? "(default)" : set.name);
        add({set.by, true}, "the registry value " + value,
            (set.existed ? "changed the registry value " : "set the registry value ") + value + " and left it" +
                (set.existed ? " changed" : ""),
            false);
    }
    const std::pair<HKEY, const std::vector<std::string>*> roots[] = {
        {HKEY_CURRENT_USER, &before.registry.currentUser}, {HKEY_LOCAL_MACHINE, &before.registry.localMachine}};
    // In the same order as roots, as index r pairs the two arrays.
    const std::vector<std::string>* nowNames[] = {&now.registry.currentUser, &now.registry.localMachine};
    for (int r = 0; r < 2; ++r)
        for (const std::string& name : *nowNames[r]) {
            // Present before the module, so not its doing.
            if (std::binary_search(roots[r].second->begin(), roots[r].second->end(), name)) continue;
            const std::string path = pathWords({roots[r].first, "Software\\" + name});
            bool known = false;
            for (const std::string& created : createdPaths)
                known = known || !lstrcmpiA(created.substr(0, path.size()).c_str(), path.c_str());
            if (!known)
                add({}, "the registry key " + path, "created the registry key " + path + " and left it", false,
                    "deleted it");
        }
    return changes;
}

void restoreProcessState(const ProcessState& before) {
    // A null filter is put back too; it stands for the system's default handling.
    SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(before.exceptionFilter));
    SetErrorMode(before.errorMode);
    // Empty if the snapshot could not read it, and there is then nothing to go back to.
    if (!before.directory.empty()) SetCurrentDirectoryW(before.directory.c_str());
    // GetPriorityClass answers 0 on failure, which is not a class that could be set.
    if (before.priorityClass) SetPriorityClass(GetCurrentProcess(), before.priorityClass);
    SetThreadPriority(GetCurrentThread(), before.threadPriority);
    SetThreadLocale(before.threadLocale);
    const std::wstring environment = environmentBlock();
    if (environment != before.environment) {
        const std::vector<std::wstring> was = variablesOf(before.environment), is = variablesOf(environment);
        // Removing has to come before setting. If A=1 became A=2, this loop deletes A and the next
        // sets it to 1 again; the other way round, the restored variable would be deleted.
        for (const std::wstring& variable : is)
            if (!std::binary_search(was.begin(), was.end(), variable)) SetEnvironmentVariableW(nameOf(variable).c_str(), nullptr);
        for (const std::wstring& variable : was)
            if (!std::binary_search(is.begin(), is.end(), variable)) {
                const std::wstring name = nameOf(variable);
                // Skips the name and its equals sign, so "A=1" starts at position 2 and gives "1".
                // The minimum keeps the pointer within a text without an equals sign, where it
                // ends on the closing zero and gives an empty value.
                SetEnvironmentVariableW(name.c_str(), variable.c_str() + std::min(variable.size(), name.size() + 1));
            }
    }
    for (const WindowProcedure& was : before.windowProcedures) {
        // A window closed since the snapshot has nothing left to restore.
        if (!IsWindow(was.window)) continue;
        // Reading and writing both use the version that fits the window, as the snapshot did, so
        // the addresses can be compared and the procedure keeps its character set.
        const bool wide = IsWindowUnicode(was.window);
        const ULONG_PTR isClass = wide ? GetClassLongPtrW(was.window, GCLP_WNDPROC) : GetClassLongPtrA(was.window, GCLP_WNDPROC);
        if (isClass != was.classProcedure) {
            if (wide)
                SetClassLongPtrW(was.window, GCLP_WNDPROC, static_cast<LONG_PTR>(was.classProcedure));
            else
                SetClassLongPtrA(was.window, GCLP_WNDPROC, static_cast<LONG_PTR>(was.classProcedure));
        }
        // Changing the class affects windows made later and leaves this one's own procedure alone,
        // so that is compared and put back separately.
        const LONG_PTR is = wide ? GetWindowLongPtrW(was.window, GWLP_WNDPROC) : GetWindowLongPtrA(was.window, GWLP_WNDPROC);
        if (is == was.procedure) continue;
        if (wide)
            SetWindowLongPtrW(was.window, GWLP_WNDPROC, was.procedure);
        else
            SetWindowLongPtrA(was.window, GWLP_WNDPROC, was.procedure);
    }
    std::vector<Period> ended;
    std::vector<CreatedKey> created;
    std::vector<SetValue> set;
    {
        // Swapping leaves the shared lists empty, so a second restore does not end a period twice,
        // and the registry work below runs without holding up other threads.
        ObjectWatchLock locked;
        ended.swap(periods);
        created.swap(createdKeys);
        set.swap(setValues);
    }
    // One end for each begin still open: a period of 1 ms begun twice has two entries and is ended
    // twice, as Windows counts them.
    for (const Period& period : ended) timeEndPeriod(period.period);
    // Keys that appeared under Software while the module lived (its DllMain and moduleInit run unwatched).
    const RegistryNames now{softwareKeys(HKEY_CURRENT_USER), softwareKeys(HKEY_LOCAL_MACHINE)};
    const std::pair<HKEY, const std::vector<std::string>*> roots[] = {
        {HKEY_CURRENT_USER, &before.registry.currentUser}, {HKEY_LOCAL_MACHINE, &before.registry.localMachine}};
    const std::vector<std::string>* nowNames[] = {&now.currentUser, &now.localMachine};
    // A key that was also noted as created enters the list a second time. That does no harm: once
    // the first entry has deleted it, keyExists turns the other away.
    for (int r = 0; r < 2; ++r)
        for (const std::string& name : *nowNames[r])
            if (!std::binary_search(roots[r].second->begin(), roots[r].second->end(), name))
                created.push_back({{roots[r].first, "Software\\" + name}, {}});
    // The keys the module made, newest first; then the values it set elsewhere, as they were.
    for (size_t i = created.size(); i-- > 0;)
        if (keyExists(created[i].key)) deleteKey(created[i].key.root, created[i].key.subkey);
    // Comes after the deletions, so a value in a deleted key finds nothing to open and is skipped,
    // while values in keys that remain are put right.
    for (const SetValue& value : set) {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(value.key.root, value.key.subkey.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) continue;
        // An old value gets its type and bytes back, with null for one of no bytes; a value the
        // module introduced is deleted.
        if (value.existed)
            RegSetValueExA(opened, value.name.c_str(), 0, value.type, value.data.empty() ? nullptr : value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        else
            RegDeleteValueA(opened, value.name.c_str());
        RegCloseKey(opened);
    }
}

std::vector<ImportCounters::Substitute> processStateSubstitutes() {
    // The casts to void* hide the signatures from the compiler, so each substitute must match its
    // import in parameters, return type and WINAPI by hand; a mismatch would upset the module's
    // stack at the call.
    return {
        {"SetUnhandledExceptionFilter", reinterpret_cast<void*>(&setFilter)},
        {"SetErrorMode", reinterpret_cast<void*>(&setErrorMode)},
        {"SetCurrentDirectoryA", reinterpret_cast<void*>(&setDirectoryA)},
        {"SetCurrentDirectoryW", reinterpret_cast<void*>(&setDirectoryW)},
        {"timeBeginPeriod", reinterpret_cast<void*>(&beginPeriod)},
        {"timeEndPeriod", reinterpret_cast<void*>(&endPeriod)},
        {"SetPriorityClass", reinterpret_cast<void*>(&setPriorityClass)},
        {"SetThreadPriority", reinterpret_cast<void*>(&setThreadPriority)},
        {"SetThreadLocale", reinterpret_cast<void*>(&setThreadLocale)},
        {"SetEnvironmentVariableA", reinterpret_cast<void*>(&setVariableA)},
        {"SetEnvironmentVariableW", reinterpret_cast<void*>(&setVariableW)},
        {"SetClassLongA", reinterpret_cast<void*>(&setClassLongA)},
        {"SetClassLongW", reinterpret_cast<void*>(&setClassLongW)},
        {"SetWindowLongA", reinterpret_cast<void*>(&setWindowLongA)},
        {"SetWindowLongW", reinterpret_cast<void*>(&setWindowLongW)},
        {"RegCreateKeyExA", reinterpret_cast<void*>(&createKeyExA)},
        {"RegCreateKeyExW", reinterpret_cast<void*>(&createKeyExW)},
        {"RegCreateKeyA", reinterpret_cast<void*>(&createKeyA)},
        {"RegOpenKeyExA", reinterpret_cast<void*>(&openKeyExA)},
        {"RegOpenKeyExW", reinterpret_cast<void*>(&openKeyExW)},
        {"RegOpenKeyA", reinterpret_cast<void*>(&openKeyA)},
        {"RegSetValueExA", reinterpret_cast<void*>(&setValueExA)},
        {"RegSetValueExW", reinterpret_cast<void*>(&setValueExW)},
        {"RegCloseKey", reinterpret_cast<void*>(&closeKey)},
    };
}

// Clears the notes and undoes nothing, so restoreProcessState has to run first, or begun periods
// and created keys would stay with no record left to end them by.
void resetProcessStateWatch() {
    ObjectWatchLock locked;
    filterSet = errorModeSet = directorySet = prioritySet = threadPrioritySet = localeSet = environmentSet = Noted{};
    subclassed.clear();
    classChanged.clear();
    // Handles the module still holds are forgotten too; values set through them afterwards have no
    // known path and go unnoted.
    openKeys.clear();
    // What is left of periods, keys and values a life put back already; anything still here is forgotten.
    periods.clear();
    createdKeys.clear();
    setValues.clear();
}
