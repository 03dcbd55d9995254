#pragma once

#include <QColor>
#include <QImage>

// A toolbar picture, see-through where the button face shows, made to be
// seen on every face from darkest to lightest: each colour of its outline
// (its pixels beside the face) that falls short of 3:1 against either is
// moved toward white or black, whichever gets there with the smaller
// change, and kept apart from the picture's other colours. A moved colour
// changes wherever the picture has it, so the picture keeps its shapes and
// tells apart every colour it told apart. ARGB32; as given when nothing
// falls short.
QImage ReadablePicture(const QImage& picture, const QColor& darkestFace, const QColor& lightestFace);

// A picture greyed and taken halfway to the face, for a disabled button:
// plainly weaker than the picture itself on any face.
QImage DimmedPicture(const QImage& picture, const QColor& face);
