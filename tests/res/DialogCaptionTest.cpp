// The layouts' buttons and labels draw their captions unshaped, which is
// only right while each caption looks the same either way: a caption with
// a kerned pair or a script that needs shaping would fail here.

#include "DialogBuilder.h"
#include "resource.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

namespace {

QImage Drawn(const QString& text, const QFont& font)
{
    QImage image(320, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

bool IsCaption(const DialogItem& item)
{
    return qstricmp(item.className, "BUTTON") == 0 || qstricmp(item.className, "STATIC") == 0;
}

} // namespace

class DialogCaptionTest : public QObject {
    Q_OBJECT
private slots:
    void captionsLookTheSameUnshaped_data();
    void captionsLookTheSameUnshaped();
    void builtCaptionsAreUnshaped();
};

void DialogCaptionTest::captionsLookTheSameUnshaped_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QFont>("font");
    for (int id : { IDD_TALLY, IDD_VARLIST, IDD_INPUT }) {
        const DialogTemplate* t = FindDialogTemplate(id);
        QVERIFY(t);
        for (int n = 0; n < t->count; ++n) {
            if (!IsCaption(t->items[n]))
                continue;
            const QString caption = QString::fromUtf8(t->items[n].text);
            // The sizes of 9 points from 64 to 192 dots per inch, and bold.
            for (int px = 8; px <= 24; ++px)
                for (bool bold : { false, true }) {
                    QFont font = DialogFont(*t);
                    font.setPixelSize(px);
                    font.setBold(bold);
                    QTest::addRow("%d %s %d px%s", id, t->items[n].text, px, bold ? " bold" : "") << caption << font;
                }
        }
    }
}

void DialogCaptionTest::captionsLookTheSameUnshaped()
{
    QFETCH(QString, caption);
    QFETCH(QFont, font);
    QFont unshaped = font;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    const QImage shaped = Drawn(caption, font);
    QVERIFY(shaped != Drawn(QString(), font));   // something was drawn
    QCOMPARE(Drawn(caption, unshaped), shaped);
}

void DialogCaptionTest::builtCaptionsAreUnshaped()
{
    QWidget dialog;
    BuildDialog(&dialog, *FindDialogTemplate(IDD_TALLY));
    int captions = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!qobject_cast<QPushButton*>(control) && !qobject_cast<QLabel*>(control))
            continue;
        ++captions;
        QVERIFY(control->font().styleStrategy() & QFont::PreferNoShaping);
        // Everything else still comes from the dialog's font.
        QCOMPARE(control->font().families(), dialog.font().families());
        QCOMPARE(control->font().pointSize(), dialog.font().pointSize());
    }
    QCOMPARE(captions, 4);
}

QTEST_MAIN(DialogCaptionTest)
#include "DialogCaptionTest.moc"
