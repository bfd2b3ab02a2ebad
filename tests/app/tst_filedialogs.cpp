// The file dialogs as the program shows them: what a name typed into the Save As dialog becomes.
#include "app/qtservices.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quillet;

namespace {

// Answers the next file dialog as a user does: presses `typeKeys` in its list of types, types
// `name` into its name box and presses Enter.
void answerNextDialog(const QString& name, const QList<Qt::Key>& typeKeys)
{
    // The dialog runs its own event loop inside saveFileName, so the answer comes from a timer. It
    // checks every 20 ms until a visible file dialog is the active modal widget.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, typeKeys] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is deleted once this slot returns, so the dialog is answered only once.
        poll->deleteLater();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without the file type list and the name box of Qt's widget-based dialog there is nothing
        // to type into. The dialog is rejected, saveFileName returns nothing, and the test fails
        // on that.
        if (!types || !nameBox) {
            dialog->reject();
            return;
        }
        // Each Down moves one type further down the list; the keys are pressed before the name is
        // typed, so the chosen type decides whether an extension is added.
        types->setFocus();
        for (const Qt::Key key : typeKeys)
            QTest::keyClick(types, key);
        nameBox->setFocus();
        // Selecting all first makes the typed name replace the name the dialog starts with.
        nameBox->selectAll();
        QTest::keyClicks(nameBox, name);
        QTest::keyClick(nameBox, Qt::Key_Return);
    });
    poll->start(20);
}

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void saveAsKeepsATypedNameUnlessTheTypeAddsItsExtension_data();
    void saveAsKeepsATypedNameUnlessTheTypeAddsItsExtension();
};

void FileDialogsTest::saveAsKeepsATypedNameUnlessTheTypeAddsItsExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<Qt::Key>>("typeKeys");
    QTest::addColumn<QString>("saved");
    // The types: "All Files (*.*)", first and chosen, then "Text Documents (*.txt)".
    const QList<Qt::Key> allFiles;
    const QList<Qt::Key> textDocuments { Qt::Key_Down };
    QTest::newRow("All Files: a name without an extension") << "Makefile" << allFiles << "Makefile";
    QTest::newRow("All Files: a name with one") << "notes.md" << allFiles << "notes.md";
    QTest::newRow("Text Documents: the extension added") << "notes" << textDocuments << "notes.txt";
    QTest::newRow("Text Documents: an extension typed stays")
        << "notes.md" << textDocuments << "notes.md";
    QTest::newRow("back to All Files")
        << "README" << QList { Qt::Key_Down, Qt::Key_Up } << "README";
}

void FileDialogsTest::saveAsKeepsATypedNameUnlessTheTypeAddsItsExtension()
{
    QFETCH(QString, typed);
    QFETCH(QList<Qt::Key>, typeKeys);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QtServices services;
    FileDialogRequest request;
    // Pairs of shown label and pattern, separated by |.
    request.filter = QStringLiteral("All Files (*.*)|*.*|Text Documents (*.txt)|*.txt");
    // The rows show that .txt is added only while the text type is chosen and the typed name has
    // no extension of its own.
    request.defaultExtension = QStringLiteral("*.txt");
    request.fileName = QStringLiteral("*.txt");
    request.folder = folder.path();
    request.confirmOverwrite = true;

    answerNextDialog(typed, typeKeys);
    const std::optional<QString> chosen = services.saveFileName(request);
    QVERIFY(chosen);
    // The saved path must be the temporary folder joined with the expected name.
    QCOMPARE(*chosen, QDir(folder.path()).filePath(saved));
}

QTEST_MAIN(FileDialogsTest)
#include "tst_filedialogs.moc"
