// Every caption of the window shows whole: measured with the font its control really uses
// (the design fonts mapped as the program maps them), it fits the area the style draws it
// in, and it runs into no neighbour.
#include "DesignFonts.h"
#include "WindowFixture.h"

#include <QtTest>
#include <QtWidgets>

namespace {

// Where a control's caption is drawn, in its own coordinates, and how it is aligned there.
struct CaptionArea {
    QRect rect;
    int flags;
};

CaptionArea captionArea(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        const int margin = label->margin();
        return {label->contentsRect().adjusted(margin, margin, -margin, -margin),
                int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))};
    }
    auto *button = qobject_cast<QAbstractButton *>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Check boxes and radio buttons draw their caption right of the indicator and its spacing.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int flags = Qt::AlignCenter;
    if (qobject_cast<QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    if (element != QStyle::SE_PushButtonContents)
        flags = int(QStyle::visualAlignment(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter));
    return {button->style()->subElementRect(element, &option, button), flags};
}

QString captionText(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    return qobject_cast<QAbstractButton *>(control)->text();
}

// The rectangle the caption's text takes, in the control's coordinates.
QRect captionInk(QWidget *control)
{
    const CaptionArea area = captionArea(control);
    return control->fontMetrics().boundingRect(area.rect, area.flags, captionText(control));
}

// What a control paints, in its parent's coordinates: a label only its text, anything else
// its whole box and whatever of its caption spills out of it.
QRect paintedExtent(QWidget *control)
{
    QRect extent = qobject_cast<QLabel *>(control) ? QRect() : control->rect();
    if (qobject_cast<QLabel *>(control) || qobject_cast<QAbstractButton *>(control))
        extent |= captionInk(control);
    return extent.translated(control->pos());
}

// Shown by the design: neither the control nor a container of it is hidden, tab pages
// aside (the tab widget shows one at a time).
bool shownByDesign(const QWidget *control)
{
    for (const QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    }
    return true;
}

bool isDesignControl(const QWidget *w) { return !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"); }

} // namespace

class CaptionsTest : public QObject
{
    Q_OBJECT
    WindowFixture w;

    QWidget *named(const QString &name) { return w.form->findChild<QWidget *>(name); }

    void captionTable()
    {
        QTest::addColumn<QString>("name");
        int rows = 0;
        for (QWidget *control : w.form->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(control) && !qobject_cast<QAbstractButton *>(control))
                continue;
            if (!isDesignControl(control) || !shownByDesign(control))
                continue;
            // The seconds pair of the date/time legend lies beyond its box's right edge on
            // purpose: the box clips it away.
            if (control->objectName().startsWith(QLatin1String("Seconds")))
                continue;
            QTest::newRow(qPrintable(control->objectName())) << control->objectName();
            ++rows;
        }
        QVERIFY(rows >= 60);
    }

private slots:
    void initTestCase()
    {
        mapDesignFonts();
        w.create();
    }
    void cleanupTestCase() { w.destroy(); }

    // A measurement with other faces than the window's would prove nothing.
    void designFontsResolveToTheirStandIns_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("window font") << kWindowFontFamily << 8 << false;
        QTest::newRow("small bold captions") << kCaptionFontFamily << 7 << true;
    }
    void designFontsResolveToTheirStandIns()
    {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFont font(family, pointSize);
        font.setBold(bold);
        const QString used = QFontInfo(font).family();
        const QStringList allowed = QStringList{family} + designFontStandIns(family);
        QVERIFY2(allowed.contains(used), qPrintable(family + " is drawn with " + used));
        // Both fonts appear in the window as designed, so they are the ones measured below.
        bool seen = false;
        for (QWidget *control : w.form->findChildren<QWidget *>())
            seen |= control->font().family() == family && control->font().bold() == bold &&
                    QFontInfo(control->font()).family() == used;
        QVERIFY(seen);
    }

    void captionsFit_data() { captionTable(); }
    void captionsFit()
    {
        QFETCH(QString, name);
        QWidget *control = named(name);
        const QRect area = captionArea(control).rect;
        const QRect ink = captionInk(control);
        QVERIFY2(area.contains(ink),
                 qPrintable(QString("\"%1\" needs %2 x %3, has %4 x %5 (%6)")
                                .arg(captionText(control).replace('\n', '/'))
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(QFontInfo(control->font()).family())));
    }

    // A caption that fits its own box could still be drawn into the next control.
    void captionsClearTheirNeighbours_data() { captionTable(); }
    void captionsClearTheirNeighbours()
    {
        QFETCH(QString, name);
        QWidget *control = named(name);
        const QRect extent = paintedExtent(control);
        for (QWidget *sibling : control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling == control || !isDesignControl(sibling) || !shownByDesign(sibling))
                continue;
            if (QSet<QString>{name, sibling->objectName()} == QSet<QString>{"CheckBox3", "Panel6"})
                continue; // the check box's bottom row lies on the panel's top edge by design
            QVERIFY2(!extent.intersects(paintedExtent(sibling)),
                     qPrintable(QString("\"%1\" runs into %2").arg(captionText(control).replace('\n', '/'), sibling->objectName())));
        }
    }
};

QTEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
