#pragma once

// Qt's own texts (the font dialog, the editors' context menus, the buttons
// of message boxes) in Japanese like the rest of the program, whatever the
// desktop's language. False when Qt's Japanese translations are not
// installed; the texts then stay English.
bool InstallQtTranslations();
