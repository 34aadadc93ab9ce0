// The questions and messages of the MIB library go to the window that uses it, through one
// callback that the window registers (MpEiSetPromptCallback). The styles and answers keep the
// numbers of the Windows message box, which the window maps onto its own dialogs.
//
// The callback gets the owner window the caller passed to the library (MpEiSaveMibs' owner),
// the text (lines separated by "\n"), the title, the style (buttons | icon) and the context
// given at registration; it returns the button chosen. Without a callback a question is
// answered No and a message is not shown.
#pragma once

// Buttons.
#define MP_PROMPT_OK 0x0u
#define MP_PROMPT_YESNO 0x4u
// Icons.
#define MP_PROMPT_ICONQUESTION 0x20u
#define MP_PROMPT_ICONEXCLAMATION 0x30u

// Answers.
#define MP_PROMPT_IDOK 1
#define MP_PROMPT_IDYES 6
#define MP_PROMPT_IDNO 7

typedef int (*MpEiPromptCallback)(void* owner, const char* text, const char* title,
                                  unsigned int style, void* context);
