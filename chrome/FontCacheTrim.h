#pragma once

class QString;

// Every new character shown from outside text can bring a fallback font and
// its glyph images into Qt's font caches, which keep them for the life of the
// process: a long stream of texts from anywhere in the popup would grow the
// memory for as long as new characters come. The popup reports what it
// shows; once enough new characters have come, the caches are dropped a
// moment later, the freed heap goes back to the system, and the fonts load
// again as the next paint needs them.
void NoteTextShown(const QString& text);

// Drops the font caches now; what is on the screen paints as before.
void TrimFontCaches();
