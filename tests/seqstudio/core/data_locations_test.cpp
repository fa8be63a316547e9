// Lookup of the shipped data and the per-user folder of a desktop start. The
// fallback to the installed share folder is exercised by the install test.

#include "core/data_locations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x\n");
}

TEST(DataLocations, StartFolderFirstAndItsPathWhenNothingHoldsTheFile)
{
    QTemporaryDir start;
    const QString relative = QStringLiteral("commands/no-such-shipped-file.kvr");
    // Nothing holds the file: the path in the start folder, for the message.
    EXPECT_EQ(datalocations::DataFilePath(start.path(), relative), start.filePath(relative));
    touch(start.filePath(relative));
    EXPECT_EQ(datalocations::DataFilePath(start.path(), relative), start.filePath(relative));
    EXPECT_EQ(datalocations::SearchFolders(start.path()).first(), start.path());

    // The language folder is the first one that holds a language file,
    // whatever the case of the folder's name.
    touch(start.filePath(QStringLiteral("language/Mine.mes")));
    EXPECT_EQ(datalocations::LanguageDataFolder(start.path()), start.path());
}

TEST(DataLocations, UserFolderFollowsXdgDataHome)
{
    QTemporaryDir home;
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedCurrent = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());

    struct Case {
        const char *xdg;
        QString expected;
    };
    for (const Case &c : {Case{"", home.path() + "/.local/share/seqstudio"},
                          Case{"relative/data", home.path() + "/.local/share/seqstudio"},
                          Case{nullptr, home.path() + "/xdg/seqstudio"}}) {
        const QByteArray xdg = c.xdg ? QByteArray(c.xdg) : (home.path() + "/xdg").toLocal8Bit();
        qputenv("XDG_DATA_HOME", xdg);
        EXPECT_EQ(datalocations::UserFolder(), c.expected) << xdg.constData();
        QString error;
        ASSERT_TRUE(datalocations::EnterUserFolder(&error)) << error.toStdString();
        EXPECT_EQ(QDir::currentPath(), c.expected);
    }

    // A file where the folder should be: a clear failure, the current folder kept.
    QDir::setCurrent(savedCurrent);
    touch(home.path() + "/blocked/seqstudio");
    qputenv("XDG_DATA_HOME", (home.path() + "/blocked").toLocal8Bit());
    QString error;
    EXPECT_FALSE(datalocations::EnterUserFolder(&error));
    EXPECT_TRUE(error.contains("blocked/seqstudio")) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), savedCurrent);

    qputenv("XDG_DATA_HOME", savedXdg);
    qputenv("HOME", savedHome);
}

} // namespace

namespace {

TEST(DataLocations, DemoIsCopiedOnceAndNothingIsOverwritten)
{
    QTemporaryDir installed, user;
    touch(installed.filePath("demo.txt"));
    touch(installed.filePath("demo/demo1.edt"));
    touch(installed.filePath("demo/sub/demo1.vaz"));

    ASSERT_TRUE(datalocations::CopyMissingDemo(installed.path(), user.path()));
    for (const char *file : {"demo.txt", "demo/demo1.edt", "demo/sub/demo1.vaz"})
        EXPECT_TRUE(QFileInfo(user.filePath(file)).isFile()) << file;

    // The user's own changes stay: a second start copies nothing.
    QFile edited(user.filePath("demo/demo1.edt"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("mine\n");
    edited.close();
    touch(installed.filePath("demo/new.vaz"));
    ASSERT_TRUE(datalocations::CopyMissingDemo(installed.path(), user.path()));
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), "mine\n");
    EXPECT_FALSE(QFileInfo::exists(user.filePath("demo/new.vaz")));
}

} // namespace
