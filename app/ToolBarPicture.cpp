#include "ToolBarPicture.h"

#include "Chrome.h"

#include <QVector>

#include <algorithm>
#include <initializer_list>

namespace {

const double OUTLINE_CONTRAST = 3.0;   // what the edge of a shape needs to be seen
// A step on one channel that tells two colours apart at a glance, even
// as single pixels.
const int APART = 48;
const int STEPS = 255;   // from a colour to white or black

bool IsOutline(const QImage& image, int x, int y)
{
    const QPoint around[] = { { x - 1, y }, { x + 1, y }, { x, y - 1 }, { x, y + 1 } };
    for (const QPoint& p : around)
        if (!image.rect().contains(p) || qAlpha(image.pixel(p)) == 0)
            return true;
    return false;
}

QRgb Mix(QRgb from, QRgb to, int step)
{
    auto channel = [step](int a, int b) { return a + qRound(double(b - a) * step / STEPS); };
    return qRgba(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                 channel(qBlue(from), qBlue(to)), qAlpha(from));
}

class CFaces {
public:
    CFaces(const QColor& darkest, const QColor& lightest) : m_darkest(darkest), m_lightest(lightest) {}

    // Against both ends of the range: a colour outside it meets its worst
    // contrast at the nearer end.
    double WorstContrast(QRgb c) const
    {
        const QColor colour = QColor::fromRgb(c);
        return qMin(ContrastRatio(colour, m_darkest), ContrastRatio(colour, m_lightest));
    }
    bool Reads(QRgb c) const { return WorstContrast(c) >= OUTLINE_CONTRAST; }

    // The nearest colour on the way from c to white or to black that reads
    // and stands apart from the others; when the faces leave no room for
    // that, the one that reads and is farthest from them.
    QRgb MoveToRead(QRgb c, const QVector<QRgb>& others) const
    {
        const QRgb white = qRgba(255, 255, 255, qAlpha(c));
        const QRgb black = qRgba(0, 0, 0, qAlpha(c));
        int nBest = STEPS + 1;
        QRgb best = c;
        for (QRgb end : { white, black })
            for (int step = 1; step < nBest; ++step) {
                const QRgb m = Mix(c, end, step);
                if (Reads(m) && Distance(m, others) >= APART) {
                    nBest = step;
                    best = m;
                    break;
                }
            }
        if (nBest <= STEPS)
            return best;
        int farthest = -1;
        for (QRgb end : { white, black })
            for (int step = 1; step <= STEPS; ++step) {
                const QRgb m = Mix(c, end, step);
                if (Reads(m) && Distance(m, others) > farthest) {
                    farthest = Distance(m, others);
                    best = m;
                }
            }
        if (farthest >= 0)
            return best;
        // Faces too far apart for either: the better of the two.
        return WorstContrast(white) >= WorstContrast(black) ? white : black;
    }

private:
    // How far c lies from the nearest of the others, by its farthest channel.
    static int Distance(QRgb c, const QVector<QRgb>& others)
    {
        int nearest = 255;
        for (QRgb o : others)
            nearest = qMin(nearest, std::max({ qAbs(qRed(c) - qRed(o)), qAbs(qGreen(c) - qGreen(o)),
                                               qAbs(qBlue(c) - qBlue(o)) }));
        return nearest;
    }

    QColor m_darkest;
    QColor m_lightest;
};

} // namespace

QImage ReadablePicture(const QImage& picture, const QColor& darkestFace, const QColor& lightestFace)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const CFaces faces(darkestFace, lightestFace);
    QVector<QRgb> colours;
    QVector<QRgb> outline;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 0)
                continue;
            if (!colours.contains(c))
                colours.append(c);
            if (!outline.contains(c) && IsOutline(image, x, y))
                outline.append(c);
        }

    // The colours that stay come first, so that a moved one keeps apart
    // from them; each moved one then also from those moved before it.
    QVector<QRgb> settled;
    for (QRgb c : colours)
        if (!outline.contains(c) || faces.Reads(c))
            settled.append(c);
    QVector<QRgb> from;
    QVector<QRgb> to;
    for (QRgb c : outline)
        if (!faces.Reads(c)) {
            from.append(c);
            to.append(faces.MoveToRead(c, settled));
            settled.append(to.last());
        }
    if (from.isEmpty())
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (const int i = int(from.indexOf(line[x])); i >= 0)
                line[x] = to[i];
    }
    return image;
}

QImage DimmedPicture(const QImage& picture, const QColor& face)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb to = face.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = Mix(qRgba(grey, grey, grey, qAlpha(line[x])), to, STEPS / 2);
        }
    }
    return image;
}
