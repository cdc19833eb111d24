// The manager's own calls: connection, source list, default source, selection dialog, and its
// clean unloading between operations. This program runs with the library unpinned, so every
// dlclose really unmaps it and any Qt object left pointing into it shows at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <chrono>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "platform/ui/dialogs.h"
#include "tests/dsm_fixture.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs Qt's queue dry, deferred deletions included, as the program's loop would after an
// operation.
void RunQtLoop() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents();
    }
}

// Answers the selection dialog once it shows: picks the row and presses the button.
void AnswerSelection(const char* button, int row = 0, QStringList* seen = nullptr) {
    QTimer::singleShot(0, [=] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        if (seen)
            for (int i = 0; i < list->count(); ++i) seen->push_back(list->item(i)->text());
        list->setCurrentRow(row);
        QPushButton* press = FindButton(dialog, QString::fromUtf8(button));
        ASSERT_NE(press, nullptr);
        press->click();
    });
}

using DsmManagerTest = DsmTest;

TEST_F(DsmManagerTest, ConnectionAssignsTheApplicationIdAndClosesOnce) {
    OpenManager();
    EXPECT_NE(app_.Id, 0u);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_FAILURE);
    EXPECT_EQ(ManagerCondition(), TWCC_SEQERROR);
    // The next connection of the same load starts afresh.
    OpenManager();
    OpenSource();
    Close();
}

TEST_F(DsmManagerTest, CallsOutOfSequenceFailWithSeqError) {
    struct Case {
        const char* what;
        bool managerOpen;
        bool sourceOpen;
        TW_UINT16 dat, msg;
        bool toSource;
        TW_UINT16 condition;
    };
    const Case cases[] = {
        {"close a manager never opened", false, false, DAT_PARENT, MSG_CLOSEDSM, false,
         TWCC_SEQERROR},
        {"open a source before the manager", false, false, DAT_IDENTITY, MSG_OPENDS, false,
         TWCC_SEQERROR},
        {"list before the manager", false, false, DAT_IDENTITY, MSG_GETFIRST, false, TWCC_SEQERROR},
        {"open the manager twice", true, false, DAT_PARENT, MSG_OPENDSM, false, TWCC_SEQERROR},
        {"close a source that is not open", true, false, DAT_IDENTITY, MSG_CLOSEDS, false,
         TWCC_SEQERROR},
        {"close the manager under an open source", true, true, DAT_PARENT, MSG_CLOSEDSM, false,
         TWCC_SEQERROR},
        {"a second source", true, true, DAT_IDENTITY, MSG_OPENDS, false, TWCC_MAXCONNECTIONS},
        {"a source triplet with no source open", true, false, DAT_USERINTERFACE, MSG_ENABLEDS, true,
         TWCC_BADDEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.managerOpen) OpenManager();
        if (c.sourceOpen) OpenSource();
        TW_IDENTITY identity{};
        TW_USERINTERFACE ui{};
        TW_MEMREF data = c.dat == DAT_PARENT     ? static_cast<TW_MEMREF>(&parent_)
                         : c.dat == DAT_IDENTITY ? static_cast<TW_MEMREF>(&identity)
                                                 : static_cast<TW_MEMREF>(&ui);
        TW_IDENTITY other{};
        other.Id = 999;
        const TW_UINT16 rc = c.toSource ? entry_(&app_, &other, DG_CONTROL, c.dat, c.msg, data)
                                        : Manager(DG_CONTROL, c.dat, c.msg, data);
        EXPECT_EQ(rc, TWRC_FAILURE);
        EXPECT_EQ(ManagerCondition(), c.condition);
        if (c.sourceOpen) {
            EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
        }
        if (c.managerOpen) {
            EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
        }
    }
}

TEST_F(DsmManagerTest, ListsTheVirtualScannerAsFirstAndDefaultSource) {
    OpenManager();
    TW_IDENTITY first{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &first), TWRC_SUCCESS);
    EXPECT_STREQ(first.ProductName, "Virtual scanner (test pages)");
    EXPECT_STREQ(first.Manufacturer, "Velorin");
    EXPECT_NE(first.Id, 0u);
    EXPECT_NE(first.Id, app_.Id);
    EXPECT_EQ(first.SupportedGroups & DG_IMAGE, DG_IMAGE);

    TW_IDENTITY next{};
    TW_UINT16 rc;
    while ((rc = Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &next)) == TWRC_SUCCESS)
        EXPECT_STRNE(next.ProductName, first.ProductName);
    EXPECT_EQ(rc, TWRC_ENDOFLIST);

    TW_IDENTITY byDefault{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
    EXPECT_EQ(byDefault.Id, first.Id);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
}

TEST_F(DsmManagerTest, OpensTheDefaultOrTheNamedSourceAndRefusesUnknownNames) {
    OpenManager();
    OpenSource("");
    EXPECT_STREQ(source_.ProductName, "Virtual scanner (test pages)");
    EXPECT_NE(source_.Id, 0u);
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);

    OpenSource("Virtual scanner (test pages)");
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);

    TW_IDENTITY unknown{};
    std::strcpy(unknown.ProductName, "No Such Scanner");
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &unknown), TWRC_FAILURE);
    EXPECT_EQ(ManagerCondition(), TWCC_NODS);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
}

TEST_F(DsmManagerTest, AStoredDefaultThatIsGoneIsNotReplacedBehindTheOperatorsBack) {
    std::filesystem::create_directories(scratch_ / "config/velorin");
    // Known by its name alone, or by a device name no provider knows.
    for (const char* stored : {"ProductName=Unplugged Scanner\n",
                               "ProductFamily=Gone\nProductName=Unplugged Scanner\n"}) {
        SCOPED_TRACE(stored);
        std::ofstream(scratch_ / "config/velorin/twain.ini") << "[DefaultSource]\n" << stored;
        OpenManager();
        TW_IDENTITY identity{};
        // The window's question never waits, and is answered for good once the search has
        // ended.
        TW_UINT16 condition = TWCC_SEARCHING;
        for (int waited = 0; condition == TWCC_SEARCHING && waited < 10000; waited += 10) {
            EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULTIFKNOWN, &identity),
                      TWRC_FAILURE);
            condition = ManagerCondition();
            if (condition == TWCC_SEARCHING)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(condition, TWCC_NODS);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity), TWRC_FAILURE);
        EXPECT_EQ(ManagerCondition(), TWCC_NODS);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_FAILURE);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    }
}

TEST_F(DsmManagerTest, SelectionDialogStoresTheChoiceAsDefault) {
    OpenManager();
    QStringList names;
    AnswerSelection("Выбрать", 0, &names);
    TW_IDENTITY chosen{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
    EXPECT_TRUE(names.contains("Virtual scanner (test pages)"));
    EXPECT_STREQ(chosen.ProductName, "Virtual scanner (test pages)");
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);

    const std::string ini = ReadFile(scratch_ / "config/velorin/twain.ini");
    EXPECT_NE(ini.find("ProductName=Virtual scanner (test pages)"), std::string::npos) << ini;

    // The next connection opens it for an empty name.
    OpenManager();
    OpenSource("");
    EXPECT_STREQ(source_.ProductName, "Virtual scanner (test pages)");
    Close();
}

TEST_F(DsmManagerTest, CancelledSelectionChangesNothing) {
    OpenManager(RegisterWindow(nullptr));
    AnswerSelection("Отмена");
    TW_IDENTITY chosen{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_CANCEL);
    EXPECT_EQ(chosen.ProductName[0], '\0');
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "config/velorin/twain.ini"));
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    UnregisterWindow(parent_);
}

TEST_F(DsmManagerTest, SelectionDialogSitsAboveTheCallersWindow) {
    QWidget window;
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.show();
    TWindowHandle handle(&window);
    OpenManager(handle.Handle());
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        checked = true;
        dialog->reject();
    });
    TW_IDENTITY chosen{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_CANCEL);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
}

// The choice cannot be stored (the configuration folder is a file): the operator is told,
// and the application gets a failure instead of a default that is not there.
TEST_F(DsmManagerTest, AChoiceThatCannotBeStoredIsReported) {
    std::filesystem::create_directories(scratch_ / "config");
    std::ofstream(scratch_ / "config/velorin") << "not a folder";
    QStringList messages;
    DialogSeam seam;
    seam.messageBox = [&](const MessageBoxRequest& request) {
        messages << request.caption + ": " + request.text;
        return IDOK;
    };
    SetDialogSeam(&seam);
    OpenManager();
    AnswerSelection("Выбрать");
    TW_IDENTITY chosen{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_FAILURE);
    EXPECT_EQ(ManagerCondition(), TWCC_OPERATIONERROR);
    SetDialogSeam(nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith(QString::fromUtf8("Выбор источника: Выбранный источник "
                                                 "не сохранён")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("config/velorin/twain.ini")) << messages[0].toStdString();
    // The file named as every file error names it, with the reason.
    EXPECT_TRUE(messages[0].endsWith(QString::fromUtf8("twain.ini»: папка для файла не найдена.")))
        << messages[0].toStdString();
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
}

// A network scanner server that takes the connection and never answers, so that SANE's device
// search hangs for as long as the test wants. It listens on a loopback address of its own, so
// that runs side by side do not meet. Released by the test, or by itself after a while so that
// a program that waits for the search fails the test instead of hanging it.
class SilentScannerServer {
public:
    SilentScannerServer() {
        std::random_device random;
        for (int attempt = 0; attempt < 20 && socket_ < 0; ++attempt) {
            address_ = "127." + std::to_string(1 + random() % 250) + "." +
                       std::to_string(random() % 256) + "." + std::to_string(1 + random() % 250);
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(6566);  // the port SANE's network backend calls
            inet_pton(AF_INET, address_.c_str(), &where.sin_addr);
            if (::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                ::listen(s, 4) == 0)
                socket_ = s;
            else
                ::close(s);
        }
        timer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; }))
                releasedByTimeout = true;
            ::close(socket_);
        });
    }
    ~SilentScannerServer() { Release(); }
    bool Listening() const { return socket_ >= 0; }
    const std::string& Address() const { return address_; }
    // Closes the socket: the search gets its answer (no devices) and ends.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
        if (timer_.joinable()) timer_.join();
    }
    std::atomic<bool> releasedByTimeout{false};

private:
    int socket_ = -1;
    std::string address_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::thread timer_;
};

// SANE's network backend pointed at a silent server: the device search hangs until the test
// releases it.
class DsmHeldSearchTest : public DsmTest {
protected:
    void SetUp() override {
        DsmTest::SetUp();
        ASSERT_TRUE(server_.Listening());
        std::ofstream(netConf()) << "connect_timeout = 30\n" << server_.Address() << "\n";
        UseSaneBackends("net\n");
    }
    void TearDown() override {
        server_.Release();
        DsmTest::TearDown();
        std::filesystem::remove(netConf());
    }
    std::filesystem::path netConf() const { return scratch_.parent_path() / "sane.d/net.conf"; }

    SilentScannerServer server_;
};

// "Отмена" while the device search still runs answers at once. A library that keeps itself
// loaded lets the search end by itself; this one, unloaded for real, waits for it when the
// connection closes, never in its unloading (a search may need the loader then).
TEST_F(DsmHeldSearchTest, CancelDuringTheSearchAnswersAtOnce) {
    OpenManager();
    bool searching = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        searching =
            !list->findItems(QString::fromUtf8("Поиск сканеров…"), Qt::MatchExactly).isEmpty();
        FindButton(dialog, QString::fromUtf8("Отмена"))->click();
    });
    TW_IDENTITY chosen{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_CANCEL);
    EXPECT_TRUE(searching);
    EXPECT_FALSE(server_.releasedByTimeout) << "the dialog waited for the search";
    server_.Release();
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    Unload();
    Load();
    // The next connection works as ever: the virtual scanner opens as the default.
    OpenManager();
    OpenSource("");
    EXPECT_STREQ(source_.ProductName, "Virtual scanner (test pages)");
    Close();
}

// While nothing is chosen the default depends on the device search: the window's question is
// answered at once while it runs, and a scan opened meanwhile waits for it with the toolkit's
// events delivered (here a search held by a silent network scanner until the test lets it end).
TEST_F(DsmHeldSearchTest, TheDefaultWaitsForTheDeviceSearchWithoutHoldingUpTheWindows) {
    OpenManager();
    TW_IDENTITY identity{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULTIFKNOWN, &identity), TWRC_FAILURE);
    EXPECT_EQ(ManagerCondition(), TWCC_SEARCHING);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 5) server_.Release();
    });
    tick.start();
    OpenSource("");
    tick.stop();
    EXPECT_GE(ticks, 5) << "the events waited with the scan";
    EXPECT_FALSE(server_.releasedByTimeout) << "the scan did not wait for the search";
    // Nothing found: the virtual scanner.
    EXPECT_STREQ(source_.ProductName, "Virtual scanner (test pages)");
    identity = TW_IDENTITY{};
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULTIFKNOWN, &identity), TWRC_SUCCESS);
    EXPECT_EQ(identity.Id, source_.Id);
    Close();
}

// Until the operator chooses, the default is the first real scanner found; a choice stays, the
// virtual scanner too, stored or named by the name it had before.
TEST_F(DsmManagerTest, TheFirstScannerFoundIsTheDefaultUntilOneIsChosen) {
    UseSaneBackends("test\n");
    OpenManager();
    TW_IDENTITY identity{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &identity), TWRC_SUCCESS);
    EXPECT_STREQ(identity.ProductFamily, "test:0");
    OpenSource("");
    EXPECT_STREQ(source_.ProductFamily, "test:0");
    Close();

    const struct {
        const char* stored;  // twain.ini's [DefaultSource], or nothing
        const char* named;   // asked for by name
    } cases[] = {
        {"Manufacturer=Velorin\nProductFamily=Virtual\nProductName=Velorin Virtual Scanner\n", ""},
        {"ProductName=Velorin Virtual Scanner\n", ""},
        {"ProductName=Virtual scanner (test pages)\n", ""},
        {nullptr, "Velorin Virtual Scanner"},
    };
    std::filesystem::create_directories(scratch_ / "config/velorin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : c.named);
        std::filesystem::remove(scratch_ / "config/velorin/twain.ini");
        if (c.stored)
            std::ofstream(scratch_ / "config/velorin/twain.ini") << "[DefaultSource]\n" << c.stored;
        OpenManager();
        if (c.stored) {
            identity = TW_IDENTITY{};
            ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULTIFKNOWN, &identity),
                      TWRC_SUCCESS);
            EXPECT_STREQ(identity.ProductName, "Virtual scanner (test pages)");
        }
        OpenSource(c.named);
        EXPECT_STREQ(source_.ProductName, "Virtual scanner (test pages)");
        EXPECT_STREQ(source_.ProductFamily, "Virtual");
        Close();
    }
}

// A provider that lists slowly (SANE, here with its own test backend) is searched while the
// dialog shows; what it finds can be chosen and becomes the default.
TEST_F(DsmManagerTest, SelectionDialogSearchesSlowSourcesWhileItShows) {
    UseSaneBackends("test\n");
    OpenManager();
    const QString searching = QString::fromUtf8("Поиск сканеров…");
    bool searchShown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        searchShown = !list->findItems(searching, Qt::MatchExactly).isEmpty();
    });
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        if (!dialog) return;
        auto* list = dialog->findChild<QListWidget*>();
        for (int row = 0; row < list->count(); ++row) {
            const QString text = list->item(row)->text();
            if (text == searching || text == "Virtual scanner (test pages)") continue;
            poll.stop();
            list->setCurrentRow(row);
            FindButton(dialog, QString::fromUtf8("Выбрать"))->click();
            return;
        }
    });
    poll.start();
    TW_IDENTITY chosen{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
    EXPECT_TRUE(searchShown);
    EXPECT_EQ(std::string(chosen.ProductFamily).rfind("test:", 0), 0u) << chosen.ProductFamily;
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);

    const std::string ini = ReadFile(scratch_ / "config/velorin/twain.ini");
    EXPECT_NE(ini.find(std::string("ProductFamily=") + chosen.ProductFamily), std::string::npos)
        << ini;
    OpenManager();
    OpenSource("");
    EXPECT_STREQ(source_.ProductFamily, chosen.ProductFamily);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);

    // The next connection's dialog shows the chosen device as the current one at once.
    OpenManager();
    QString current;
    QTimer::singleShot(0, [&] {
        auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        if (list->currentItem()) current = list->currentItem()->text();
        FindButton(dialog, QString::fromUtf8("Выбрать"))->click();
    });
    TW_IDENTITY again{};
    ASSERT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &again), TWRC_SUCCESS);
    EXPECT_EQ(current.toStdString(), chosen.ProductName);
    EXPECT_STREQ(again.ProductFamily, chosen.ProductFamily);
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
}

// Shows the selection dialog, waits until its search is over, notes the rows and the current
// one, and chooses the row with the given text (the current one for an empty text).
struct Selection {
    TW_UINT16 rc = TWRC_FAILURE;
    QStringList rows;
    QString current;
    TW_IDENTITY chosen{};
};
class DsmSelectionTest : public DsmTest {
protected:
    Selection SelectAfterSearch(const QString& pick = {}) {
        Selection selection;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = FindWindow<QDialog>(QString::fromUtf8("Выбор источника"));
            if (!dialog) return;
            auto* list = dialog->findChild<QListWidget*>();
            if (!list->findItems(QString::fromUtf8("Поиск сканеров…"), Qt::MatchExactly).isEmpty())
                return;
            poll.stop();
            for (int row = 0; row < list->count(); ++row) selection.rows << list->item(row)->text();
            if (list->currentItem()) selection.current = list->currentItem()->text();
            if (!pick.isEmpty()) list->setCurrentRow(int(selection.rows.indexOf(pick)));
            FindButton(dialog, QString::fromUtf8("Выбрать"))->click();
        });
        poll.start();
        selection.rc = Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &selection.chosen);
        return selection;
    }
};

// Twin devices of one model (the test backend's two) under names of their own, and the
// dialog after one was chosen: every source again, the chosen one current, in the same
// connection and the next; a default stored under the plain model name finds its device.
TEST_F(DsmSelectionTest, SelectionAfterChoosingADeviceOffersEverySourceWithItCurrent) {
    UseSaneBackends("test\n");
    const QString first = "Noname frontend-tester (test:0)";
    const QString second = "Noname frontend-tester (test:1)";
    const QStringList all = {"Virtual scanner (test pages)", first, second};
    OpenManager();
    Selection selection = SelectAfterSearch(first);
    ASSERT_EQ(selection.rc, TWRC_SUCCESS);
    EXPECT_EQ(selection.rows, all);
    EXPECT_STREQ(selection.chosen.ProductFamily, "test:0");
    EXPECT_STREQ(selection.chosen.ProductName, first.toUtf8().constData());

    selection = SelectAfterSearch();
    EXPECT_EQ(selection.rows, all);
    EXPECT_EQ(selection.current, first);
    EXPECT_STREQ(selection.chosen.ProductFamily, "test:0");
    EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);

    for (const char* storedName : {"Noname frontend-tester (test:0)", "Noname frontend-tester"}) {
        SCOPED_TRACE(storedName);
        std::ofstream(scratch_ / "config/velorin/twain.ini")
            << "[DefaultSource]\nManufacturer=Noname\nProductFamily=test:0\nProductName="
            << storedName << "\n";
        OpenManager();
        selection = SelectAfterSearch();
        EXPECT_EQ(selection.rows, all);
        EXPECT_EQ(selection.current, first);
        EXPECT_STREQ(selection.chosen.ProductFamily, "test:0");
        EXPECT_STREQ(selection.chosen.ProductName, first.toUtf8().constData());
        EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
    }
}

// A scan with the window, a scan without, and a selection, each in a load of its own, with Qt's
// loop run after every unload: a widget, timer or event of the library left behind would crash
// here (and the sanitizer build reports any access into the unmapped code).
TEST_F(DsmManagerTest, EveryOperationUnloadsCleanly) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (bool showUI : {true, false}) {
            OpenScanner("pages=1;width=64;height=64");
            Enable(showUI);
            if (showUI) {
                QWidget* dialog = FindWindow(QString::fromUtf8("Виртуальный сканер"));
                ASSERT_NE(dialog, nullptr);
                FindButton(dialog, QString::fromUtf8("Сканировать"))->click();
            }
            ASSERT_EQ(NextSourceEvent(), MSG_XFERREADY);
            HGLOBAL dib = nullptr;
            ASSERT_EQ(Transfer(dib), TWRC_XFERDONE);
            GlobalFree(dib);
            EXPECT_EQ(EndTransfer(), 0);
            Close();
            Unload();
            EXPECT_EQ(dlopen(DsmPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
            RunQtLoop();
            DrainQueue();
            Load();
        }
        OpenManager();
        AnswerSelection("Выбрать");
        TW_IDENTITY chosen{};
        EXPECT_EQ(Manager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
        EXPECT_EQ(Manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS);
        Unload();
        EXPECT_EQ(dlopen(DsmPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        RunQtLoop();
        Load();
    }
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
