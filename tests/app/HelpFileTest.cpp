// The help page where the program looks for it in the build tree: there,
// in UTF-8, with the contents anchor it is opened at and the texts the
// program shows, written as the program writes them.

#include "HelpViewer.h"
#include "toolbar128.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class HelpFileTest : public QObject {
    Q_OBJECT
private slots:
    void foundBesideTheProgramWithItsContentsAnchor();
};

void HelpFileTest::foundBesideTheProgramWithItsContentsAnchor()
{
    const QString path = CHelpViewer::HelpFile();
    QVERIFY2(!path.isEmpty(), "no help/index.html beside the program");
    QCOMPARE(QFileInfo(path).canonicalFilePath(),
             QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("../help/index.html")).canonicalFilePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray page = file.readAll();
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(page.contains("id=\"contents\""));
    QVERIFY(page.contains("href=\"#contents\""));
    QVERIFY(QFileInfo::exists(QFileInfo(path).dir().filePath("style.css")));

    // Byte for byte, so half-width katakana stays half-width.
    for (int i = 0; i < TOOLTIP_COUNT; ++i)
        if (*g_toolTipText[i])
            QVERIFY2(page.contains(g_toolTipText[i]), g_toolTipText[i]);
    const char* const shown[] = {
        "No Error", "Undefined Error", "Too Long Digits", "Bad Scaling", "Internal Error",
        "Undefined Operator", "Division By Zero", "Beg Factor", "Unsupported Extension",
        "Beg Left Parenthesis", "Beg Boolean Type", "Syntax Error", "Beg Value Type",
        "Beg Integer Type", "Beg Real Type", "Beg Semicolon", "Nest Too Deep",
        "Illegal Variable", "Illegal Function Call", "unknown error",
        "<code>abs</code>", "<code>arctan</code>", "<code>cos</code>", "<code>error</code>",
        "<code>exp</code>", "<code>ln</code>", "<code>rand</code>", "<code>round</code>",
        "<code>sin</code>", "<code>sqr</code>", "<code>sqrt</code>", "<code>trunc</code>",
        "定数リスト", "ﾒﾆｭｰ", "ﾌｫﾝﾄ(", "brisko --instant",
    };
    for (const char* text : shown)
        QVERIFY2(page.contains(text), text);
}

QTEST_GUILESS_MAIN(HelpFileTest)
#include "HelpFileTest.moc"
