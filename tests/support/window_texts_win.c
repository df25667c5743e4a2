/* window_texts: what a person sees of a window of another program, read
 * under Wine by scripts/check-windows-package.sh (the installer's pages).
 *
 *   window_texts TITLE             one line per visible control of the
 *                                  visible top-level window whose title
 *                                  starts with TITLE (an installer adds
 *                                  the page's name to its own):
 *                                  "CLASS<TAB>STATE<TAB>TEXT", STATE being
 *                                  "checked", "unchecked" or "-" (no check
 *                                  box); line ends in a text become " | "
 *   window_texts TITLE TEXT        presses the visible, enabled button whose
 *                                  text is TEXT (without its & mark)
 *
 * Exits 1 when there is no such window or button. Output in UTF-8. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

struct Search {
    const wchar_t* Press;
    HWND Found;
};

static void Utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* bytes = malloc(size > 0 ? (size_t)size : 1);
    if (bytes != NULL && WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, size, NULL, NULL) > 0) fputs(bytes, stdout);
    free(bytes);
}

/* The control's whole text, its & marks taken out and its line ends
   shown as " | "; to be freed. */
static wchar_t* TextOf(HWND window)
{
    LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length < 0) length = 0;
    wchar_t* raw = calloc((size_t)length + 1, sizeof(wchar_t));
    wchar_t* text = calloc(3 * (size_t)length + 1, sizeof(wchar_t));
    if (raw == NULL || text == NULL) exit(1);
    length = SendMessageW(window, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)raw);
    size_t out = 0;
    for (LRESULT i = 0; i < length; ++i) {
        if (raw[i] == L'&') continue;
        if (raw[i] == L'\r' || raw[i] == L'\n') {
            if (raw[i] == L'\n' && i > 0 && raw[i - 1] == L'\r') continue;
            text[out++] = L' ';
            text[out++] = L'|';
            text[out++] = L' ';
            continue;
        }
        text[out++] = raw[i];
    }
    text[out] = 0;
    free(raw);
    return text;
}

static BOOL CALLBACK Visit(HWND window, LPARAM parameter)
{
    struct Search* search = (struct Search*)parameter;
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t kind[64];
    GetClassNameW(window, kind, 64);
    wchar_t* text = TextOf(window);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    const BOOL isButton = _wcsicmp(kind, L"Button") == 0;
    const BOOL isCheck = isButton && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                                      type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    if (search->Press != NULL) {
        if (isButton && IsWindowEnabled(window) && wcscmp(text, search->Press) == 0) search->Found = window;
        free(text);
        return search->Found == NULL;
    }
    Utf8(kind);
    fputs("\t", stdout);
    if (isCheck) {
        fputs(SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked", stdout);
    } else {
        fputs("-", stdout);
    }
    fputs("\t", stdout);
    Utf8(text);
    fputs("\n", stdout);
    free(text);
    return TRUE;
}

struct Top {
    const wchar_t* Title;
    HWND Found;
};

static BOOL CALLBACK VisitTop(HWND window, LPARAM parameter)
{
    struct Top* top = (struct Top*)parameter;
    wchar_t title[512];
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 512) == 0) return TRUE;
    if (wcsncmp(title, top->Title, wcslen(top->Title)) != 0) return TRUE;
    top->Found = window;
    return FALSE;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        fputs("usage: window_texts TITLE [BUTTON-TEXT]\n", stderr);
        return 2;
    }
    struct Top top = {argv[1], NULL};
    EnumWindows(VisitTop, (LPARAM)&top);
    const HWND window = top.Found;
    if (window == NULL) {
        fputs("no such window\n", stderr);
        return 1;
    }
    struct Search search = {argc == 3 ? argv[2] : NULL, NULL};
    EnumChildWindows(window, Visit, (LPARAM)&search);
    fflush(stdout);
    if (search.Press == NULL) return 0;
    if (search.Found == NULL) {
        fputs("no such button\n", stderr);
        return 1;
    }
    /* Posted, as a click is: the page that follows may open a box of its
       own, which would hold a sent message. */
    PostMessageW(search.Found, BM_CLICK, 0, 0);
    return 0;
}
