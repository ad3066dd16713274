// A journal kept in the data folder's files brought onto a database server:
// everything arrives, read back and compared; the files are never changed; a
// database that holds a journal already is refused. Runs against the
// throwaway server named by ZEPHRA_TEST_SERVER, skipped without one.

#include "app/movetoserver.h"
#include "store/engines.h"
#include "support/testserver.h"
#include "support/verifyok.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The bytes of every file of the folder, for "nothing changed".
QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(file.readAll());
        }
    }
    return hash.result();
}

} // namespace

class TestMoveToServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everythingArrivesAndTheFilesStay();
    void aServerWithAJournalIsRefused();
    void aPasswordOrNoDataIsRefused();

private:
    QTemporaryDir m_data;
};

void TestMoveToServer::init()
{
    SKIP_WITHOUT_SERVER();
    const store::Location files = store::Location::inFolder(m_data.path());
    if (store::dataParts(files).none()) {
        VERIFY_OK(store::createEmptyData(files).error);
        auto local = store::makeStore(files);
        QVERIFY(!local->open(files));
        VERIFY_OK(local->saveDay({QDate(1989, 1, 7), {152000, {}, 120000, 45000}, u"昭和最後の日"_s, {}}));
        VERIFY_OK(local->saveDay({QDate(2019, 5, 1), {1, 2, 3, 4}, u"令和元年\n'引用' 🔥"_s, {}}));
        VERIFY_OK(local->saveDay({QDate(2024, 2, 29), {std::nullopt, -common::kAmountLimit, {}, {}}, QString(), {}}));
        VERIFY_OK(local->saveSettings({u"和暦"_s, 255}));
        VERIFY_OK(local->storeHint({{u"FrmNippo"_s, u"cmdHint"_s}, u"業務日誌"_s, u"説明"_s}));
    }
}

void TestMoveToServer::everythingArrivesAndTheFilesStay()
{
    const testsupport::ServerSchema schema;
    QVERIFY2(schema.error().isEmpty(), qPrintable(schema.error()));
    const QByteArray before = folderDigest(m_data.path());

    const app::CommandResult moved = app::moveToServerCommand({schema.address()}, m_data.path());
    QVERIFY2(moved.exitStatus == 0, qPrintable(moved.message));
    QVERIFY(moved.message.contains(u"3 日分"_s));
    QCOMPARE(folderDigest(m_data.path()), before);

    auto server = store::makeStore(schema.location());
    QVERIFY(!server->open(schema.location()));
    std::optional<store::JournalRecord> day;
    VERIFY_OK(server->readDay(QDate(2019, 5, 1), day));
    QVERIFY(day && day->text == u"令和元年\n'引用' 🔥"_s && day->amounts == (store::Amounts{1, 2, 3, 4}));
    VERIFY_OK(server->readDay(QDate(2024, 2, 29), day));
    QVERIFY(day && !day->amounts.sales && day->amounts.purchases == -common::kAmountLimit);
    std::optional<store::Settings> settings;
    VERIFY_OK(server->loadSettings(settings));
    QCOMPARE(settings, (store::Settings{u"和暦"_s, 255}));
    std::optional<store::Hint> hint;
    VERIFY_OK(server->readHint({u"FrmNippo"_s, u"cmdHint"_s}, hint));
    QVERIFY(hint && hint->contents == std::optional<QString>(u"説明"_s));
    qint64 count = 0;
    VERIFY_OK(server->countRecords(count));
    QCOMPARE(count, qint64(3));
}

void TestMoveToServer::aServerWithAJournalIsRefused()
{
    const testsupport::ServerSchema schema;
    QVERIFY2(schema.error().isEmpty(), qPrintable(schema.error()));
    // Tables made by --init-server and left empty take the journal.
    VERIFY_OK(store::createEmptyData(schema.location()).error);
    QCOMPARE(app::moveToServerCommand({schema.address()}, m_data.path()).exitStatus, 0);

    // A second move would mix two journals: refused, the server as it was.
    auto server = store::makeStore(schema.location());
    QVERIFY(!server->open(schema.location()));
    VERIFY_OK(server->saveDay({QDate(2030, 1, 1), {}, u"サーバーでの記録"_s, {}}));
    const app::CommandResult again = app::moveToServerCommand({schema.address()}, m_data.path());
    QCOMPARE(again.exitStatus, 1);
    QVERIFY(again.message.contains(u"既に業務日誌があります"_s));
    std::optional<store::JournalRecord> day;
    VERIFY_OK(server->readDay(QDate(2030, 1, 1), day));
    QVERIFY(day);
    qint64 count = 0;
    VERIFY_OK(server->countRecords(count));
    QCOMPARE(count, qint64(4));
}

void TestMoveToServer::aPasswordOrNoDataIsRefused()
{
    const QByteArray before = folderDigest(m_data.path());
    QCOMPARE(app::moveToServerCommand({u"postgresql://zephra:secret@127.0.0.1/zephra"_s}, m_data.path()).exitStatus, 2);
    QCOMPARE(app::moveToServerCommand({}, m_data.path()).exitStatus, 2);
    QTemporaryDir empty;
    const testsupport::ServerSchema schema;
    const app::CommandResult nothing = app::moveToServerCommand({schema.address()}, empty.path());
    QCOMPARE(nothing.exitStatus, 1);
    QVERIFY(store::dataParts(schema.location()).none());
    QCOMPARE(folderDigest(m_data.path()), before);
}

QTEST_GUILESS_MAIN(TestMoveToServer)
#include "test_movetoserver.moc"
