// The window for keyboard and screen-reader users: every field and memo has a name an
// assistive tool reads, caption labels are their fields' buddies, Tab follows the visual
// order on every tab, and the memos hand Tab on instead of taking it as a character.
#include "WindowFixture.h"

#include <QAccessible>
#include <QtTest>
#include <QtWidgets>

namespace {

const QString kRead = QStringLiteral("Прочитано из устройства");
const QString kWrite = QStringLiteral("Для записи в устройство");

// What a screen reader gets for a widget.
QString accessibleText(QWidget *widget, QAccessible::Text what)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(what) : QString();
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("(none)");
    // The tab bar stands for its tab widget.
    if (qobject_cast<QTabBar *>(focus))
        focus = focus->parentWidget();
    return focus->objectName();
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
    WindowFixture w;

    QWidget *named(const QString &name) { return w.form->findChild<QWidget *>(name); }

    // Presses the key until focus is back on the tab bar; the names focus passed through.
    QStringList walk(Qt::Key key)
    {
        QStringList passed;
        w.ui().PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            if (focusName() == QLatin1String("PageControl1"))
                return passed;
            passed << focusName();
        }
        return passed << QStringLiteral("(no way back to the tab bar)");
    }

private slots:
    void init()
    {
        w.platform = FakePlatform();
        w.create();
        QApplication::setActiveWindow(w.form.get());
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    }
    void cleanup() { w.destroy(); }

    void names_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption"); // the label beside it, its buddy; empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        auto row = [](const char *field, const char *caption, const QString &name, const QString &description) {
            QTest::newRow(field) << QString::fromLatin1(field) << QString::fromLatin1(caption) << name << description;
        };
        row("Memo1", "", "Принятые данные", "");
        row("Edit2", "Label7", "Final address:", "");
        row("Edit3", "Label6", "Port:", "");
        row("Edit1", "", "Текст для передачи", "");
        row("Memo2", "", "Журнал обмена", "");

        row("Edit5", "Label8", "Port:", "");
        row("Edit15", "", "IP Адрес компьютера", "");
        row("Edit13", "", "IP Адрес устройства", "");

        // Read-back fields; a caption of two lines is read as one.
        row("Edit4", "Label10", "Port Telemetry:", kRead);
        row("Edit11", "Label15", "Port H323:", kRead);
        row("Edit17", "Label17", "Port command (UDP):", kRead);
        row("Edit8", "Label11", "IP Адрес:", kRead);
        row("Edit18", "Label32", "IP Шлюз:", kRead);
        row("Edit26", "Label36", "Маска сети:", kRead);
        row("Edit7", "Label9", "MAC Адрес:", kRead);
        row("Edit19", "Label33", "IP контроллера трубки:", kRead);

        // Write fields, read row by row as a table: decimal, hexadecimal, padded hexadecimal.
        const QString hex = QStringLiteral(" в шестнадцатеричном виде");
        const QString padded = hex + QStringLiteral(" с ведущими нулями");
        row("Edit6", "Label12", "Port Telemetry:", kWrite);
        row("Edit12", "Label16", "Port H323:", kWrite);
        row("Edit9", "Label13", "IP Адрес:", kWrite);
        row("Edit16", "", "IP Адрес" + hex, kWrite);
        row("Edit14", "", "IP Адрес" + padded, kWrite);
        row("Edit20", "Label34", "IP Шлюз:", kWrite);
        row("Edit21", "", "IP Шлюз" + hex, kWrite);
        row("Edit22", "", "IP Шлюз" + padded, kWrite);
        row("Edit27", "Label37", "Маска сети:", kWrite);
        row("Edit28", "", "Маска сети" + hex, kWrite);
        row("Edit29", "", "Маска сети" + padded, kWrite);
        row("Edit10", "Label14", "MAC Адрес:", kWrite);
        row("Edit23", "Label35", "IP контроллера трубки:", kWrite);
        row("Edit24", "", "IP контроллера трубки" + hex, kWrite);
        row("Edit25", "", "IP контроллера трубки" + padded, kWrite);
    }
    void names()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QWidget *widget = named(field);
        QVERIFY(widget);
        QCOMPARE(accessibleText(widget, QAccessible::Name), name);
        QCOMPARE(accessibleText(widget, QAccessible::Description), description);
        if (!caption.isEmpty()) {
            auto *label = qobject_cast<QLabel *>(named(caption));
            QVERIFY(label);
            QCOMPARE(label->buddy(), widget);
        }
    }

    // A field added later without a name shows here.
    void everyFieldAndMemoIsNamed()
    {
        QStringList fields;
        for (QWidget *widget : w.form->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QPlainTextEdit *>(widget))
                continue;
            QVERIFY2(!accessibleText(widget, QAccessible::Name).trimmed().isEmpty(), qPrintable(widget->objectName()));
            fields << widget->objectName();
        }
        QCOMPARE(fields.size(), 31);
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("unlocked"); // programming mode on and every field unlocked
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Work Socket") << 0 << false
                                     << QStringList{"Memo1", "RadioButton_UDP", "CheckBox1", "CheckBox6", "Edit2",
                                                    "Edit3", "Edit1", "Button1", "BitBtn1", "ListBox1"};
        QTest::newRow("Настройка сети") << 1 << false
                                        << QStringList{"CheckBox3", "CheckBox2", "CheckBox5", "CheckBox4", "Button4",
                                                       "Button6", "Edit6", "Edit9", "Edit20", "Edit27", "Edit10",
                                                       "Edit23", "CheckBox7", "Button5", "BitBtn1", "ListBox1"};
        QTest::newRow("Настройка сети, unlocked")
            << 1 << true
            << QStringList{"CheckBox3", "CheckBox2", "Edit5",  "CheckBox5", "Edit15",  "CheckBox4", "Edit13",
                           "Edit4",     "Edit11",    "Edit8",  "Edit18",    "Edit26",  "Edit7",     "Edit19",
                           "Button4",   "Button6",   "Edit6",  "Edit12",    "Edit9",   "Edit20",    "Edit27",
                           "Edit10",    "Edit23",    "CheckBox7", "Button5", "BitBtn1", "ListBox1"};
        QTest::newRow("Stream Work Socket +") << 2 << false << QStringList{"Memo2", "Button8", "BitBtn1", "ListBox1"};
    }
    void tabOrder()
    {
        QFETCH(int, tab);
        QFETCH(bool, unlocked);
        QFETCH(QStringList, order);
        if (unlocked) {
            for (QCheckBox *box : {w.ui().CheckBox3, w.ui().CheckBox2, w.ui().CheckBox5, w.ui().CheckBox4})
                box->click();
        }
        w.ui().PageControl1->setCurrentIndex(tab);
        QCOMPARE(walk(Qt::Key_Tab), order);
        std::reverse(order.begin(), order.end());
        QCOMPARE(walk(Qt::Key_Backtab), order);
    }

    // Tab in a memo moves on; it never lands in the text, where a keyboard user would be stuck.
    void memosHandTabOn_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("next");
        QTest::newRow("received-data view") << "Memo1" << "RadioButton_UDP";
        QTest::newRow("log") << "Memo2" << "Button8";
    }
    void memosHandTabOn()
    {
        QFETCH(QString, memo);
        QFETCH(QString, next);
        auto *view = w.form->findChild<QPlainTextEdit *>(memo);
        w.ui().PageControl1->setCurrentWidget(view->parentWidget());
        const QString before = view->toPlainText();
        view->setFocus(Qt::MouseFocusReason);
        view->moveCursor(QTextCursor::End);
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(focusName(), next);
        QCOMPARE(view->toPlainText(), before);
        view->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(view, Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("PageControl1"));
        QCOMPARE(view->toPlainText(), before);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
