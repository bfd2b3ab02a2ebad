/*
 * Tests GetKeyValue and the in-memory Registry it reads from. Values of each stored type must come
 * back as text, and keys are opened for reading only and then closed. A too-small buffer reports
 * the needed size, names match without case, and a registry built from a search path names a
 * system-information program. Each test builds its own Registry and writes values with setValue,
 * setString or setNumber. It reads them back through GetKeyValue or through the lower openKey,
 * queryValue and closeKey calls, and openKeyCount of zero shows that no handle was left open.
 */
#include "about/getkeyvalue.h"
#include "platform/desktop/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {
const QString Key = QStringLiteral("SOFTWARE\\Quillet Test\\Values");
}

class RegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void getKeyValueReadsTheValueAsText_data();
    void getKeyValueReadsTheValueAsText();
    void getKeyValueAsksOnlyToRead();
    void queryReportsTheStoredSizeWhenTheBufferIsTooSmall();
    void namesCompareWithoutCase();
    void thisMachineNamesTheFirstProgramFoundOnThePath_data();
    void thisMachineNamesTheFirstProgramFoundOnThePath();
};

// Rows hold a stored type, its raw bytes and the text expected back. found is false only for a
// type with no text form, and then the output must be left empty.
void RegistryTest::getKeyValueReadsTheValueAsText_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");

    // Packs a number as four bytes, lowest first; for 261 (0x105) that is 05 01 00 00.
    auto number = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    // A string's size may or may not count its terminating NUL. Both forms must read as the same
    // text, so a trailing NUL is dropped but the last real character is not.
    QTest::newRow("string, size counts its NUL")
        << REG_SZ << QByteArray("/usr/bin/hardinfo", 18) << true << "/usr/bin/hardinfo";
    QTest::newRow("string, size without its NUL keeps the last character")
        << REG_SZ << QByteArray("/usr/bin/hardinfo") << true << "/usr/bin/hardinfo";
    QTest::newRow("empty string") << REG_SZ << QByteArray("", 1) << true << "";
    QTest::newRow("string of UTF-8") << REG_SZ << QByteArray("/opt/h\xc3\xa4rd/info", 16) << true
                                     << QStringLiteral("/opt/h\u00e4rd/info");
    // This value is longer than the first buffer read, so the whole text only comes back if the
    // read is repeated at the larger size.
    QTest::newRow("string longer than the first buffer")
        << REG_SZ << QByteArray(1500, 'a').append('\0') << true << QString(1500, u'a');
    QTest::newRow("number zero") << REG_DWORD << number(0) << true << "0";
    QTest::newRow("number with zero high bytes") << REG_DWORD << number(261) << true << "261";
    // 0x01020300 is 16909056, so a zero low byte must not end the number early; below, 0x00050007
    // is 327687.
    QTest::newRow("number with a zero low byte")
        << REG_DWORD << number(0x01020300) << true << "16909056";
    QTest::newRow("number with small middle bytes")
        << REG_DWORD << number(0x00050007) << true << "327687";
    QTest::newRow("largest number") << REG_DWORD << number(0xffffffff) << true << "4294967295";
    // Two bytes 2a 01 read as 0x012a, which is 298: the missing high bytes count as zero.
    QTest::newRow("short number counts missing bytes as zero")
        << REG_DWORD << QByteArray("\x2a\x01", 2) << true << "298";
    // GetKeyValue must return false for this type and leave the output empty.
    QTest::newRow("type without a text form")
        << quint32(3) << QByteArray("\x01\x02") << false << "";
}

void RegistryTest::getKeyValueReadsTheValueAsText()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, stored);
    QFETCH(bool, found);
    QFETCH(QString, text);

    Registry registry;
    registry.setValue(HKEY_LOCAL_MACHINE, Key, QStringLiteral("Value"), type, stored);
    // Starts with leftover text so the test sees that GetKeyValue replaces the output, including
    // when it fails.
    QString value = QStringLiteral("left over");
    QCOMPARE(GetKeyValue(registry, HKEY_LOCAL_MACHINE, Key, QStringLiteral("Value"), value), found);
    QCOMPARE(value, text);
    QCOMPARE(registry.openKeyCount(), 0);
}

void RegistryTest::getKeyValueAsksOnlyToRead()
{
    Registry registry;
    registry.setString(HKEY_LOCAL_MACHINE, Key, QStringLiteral("Value"), QStringLiteral("text"));

    // Requests for more than reading are refused and leave no key open, so GetKeyValue only
    // succeeds if it asks for read access alone.
    RegistryKey key = 0;
    QCOMPARE(registry.openKey(HKEY_LOCAL_MACHINE, Key, 0x2003F, &key), ERROR_ACCESS_DENIED);
    QCOMPARE(registry.openKey(HKEY_LOCAL_MACHINE, Key, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    QCOMPARE(registry.openKeyCount(), 0);

    QString value;
    QVERIFY(GetKeyValue(registry, HKEY_LOCAL_MACHINE, Key, QStringLiteral("Value"), value));
    QCOMPARE(value, QStringLiteral("text"));

    value = QStringLiteral("left over");
    QVERIFY(!GetKeyValue(registry, HKEY_LOCAL_MACHINE, Key + QStringLiteral("\\Missing"),
        QStringLiteral("Value"), value));
    // A missing key or a missing value empties the output instead of keeping the old text.
    QCOMPARE(value, QString());
    value = QStringLiteral("left over");
    QVERIFY(!GetKeyValue(registry, HKEY_LOCAL_MACHINE, Key, QStringLiteral("Missing"), value));
    QCOMPARE(value, QString());
    // The value exists only under HKEY_LOCAL_MACHINE, so the same path under HKEY_CURRENT_USER is
    // not found.
    QVERIFY(!GetKeyValue(registry, HKEY_CURRENT_USER, Key, QStringLiteral("Value"), value));
    QCOMPARE(registry.openKeyCount(), 0);
}

void RegistryTest::queryReportsTheStoredSizeWhenTheBufferIsTooSmall()
{
    Registry registry;
    registry.setString(HKEY_LOCAL_MACHINE, Key, QStringLiteral("Value"), QStringLiteral("abcdef"));
    RegistryKey key = 0;
    QCOMPARE(registry.openKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"), KEY_READ, &key),
        ERROR_SUCCESS);
    RegistryKey below = 0;
    // Opening relative to an already open key looks up the sub-path below it.
    QCOMPARE(registry.openKey(key, QStringLiteral("Quillet Test\\Values"), KEY_READ, &below),
        ERROR_SUCCESS);

    // Four bytes cannot hold "abcdef" with its NUL. The query fails with ERROR_MORE_DATA, sets
    // size to the 7 bytes needed, still reports the type, and leaves the buffer untouched.
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    quint32 type = 0;
    quint32 size = sizeof buffer;
    QCOMPARE(
        registry.queryValue(below, QStringLiteral("Value"), &type, buffer, &size), ERROR_MORE_DATA);
    QCOMPARE(size, 7u);
    QCOMPARE(type, REG_SZ);
    QCOMPARE(buffer[0], 'x');

    // A handle closes only once; a second close, or any query through it, is refused as an invalid
    // handle.
    QCOMPARE(registry.closeKey(below), ERROR_SUCCESS);
    QCOMPARE(registry.closeKey(below), ERROR_INVALID_HANDLE);
    QCOMPARE(registry.queryValue(below, QStringLiteral("Value"), &type, buffer, &size),
        ERROR_INVALID_HANDLE);
    QCOMPARE(registry.closeKey(key), ERROR_SUCCESS);
}

void RegistryTest::namesCompareWithoutCase()
{
    Registry registry;
    registry.setNumber(HKEY_LOCAL_MACHINE, Key, QStringLiteral("Count"), 7);
    QString value;
    // Both the key path and the value name are upper-cased and must still match the stored names.
    QVERIFY(
        GetKeyValue(registry, HKEY_LOCAL_MACHINE, Key.toUpper(), QStringLiteral("COUNT"), value));
    QCOMPARE(value, QStringLiteral("7"));
}

void RegistryTest::thisMachineNamesTheFirstProgramFoundOnThePath_data()
{
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("named");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList { "kinfocenter" } << "kinfocenter";
    QTest::newRow("the system overview before a system monitor")
        << QStringList { "gnome-system-monitor", "hardinfo" } << "hardinfo";
    QTest::newRow("a file that cannot run is no program")
        << QStringList { "!hardinfo2" } << QString();
}

void RegistryTest::thisMachineNamesTheFirstProgramFoundOnThePath()
{
    QFETCH(QStringList, programs);
    QFETCH(QString, named);

    QTemporaryDir first;
    QTemporaryDir second;
    // Spread over two folders of the path, so the search looks beyond the first.
    for (qsizetype i = 0; i < programs.size(); ++i) {
        QString name = programs[i];
        // A leading ! marks a file that is written without the owner's execute bit, with the !
        // removed from its name.
        const bool runnable = !name.startsWith(u'!');
        name.remove(u'!');
        QFile file((i % 2 ? second : first).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        if (runnable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // In the row with two programs, the expected one sits in the second folder. The choice
    // therefore follows a preference among program names, not which folder is searched first.
    Registry registry = Registry::forSearchPath({ first.path(), second.path() });
    QString value;
    const bool found = GetKeyValue(registry, HKEY_LOCAL_MACHINE, systemInformationKeyPath(),
        systemInformationValueName(), value);
    // A value is found exactly when a program is expected; only the file name is compared, because
    // the folders are temporary.
    QCOMPARE(found, !named.isEmpty());
    if (found)
        QCOMPARE(QFileInfo(value).fileName(), named);
}

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
