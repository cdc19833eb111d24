// The words of the window's pages read on the pool: a page asked for before its reading began is
// read by the asker, even on a worker of the same pool, and a page given again gives the words
// of its new pixels, never the old ones.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "pdfscan/bitmap_image.h"
#include "pdfscan/page_texts.h"
#include "platform/gdi/bitmap.h"
#include "platform/threads/work_pool.h"
#include "tests/support/text_pages.h"

namespace {

std::unique_ptr<TBitmap> drawn(const QStringList& lines) {
    TTextPageLook look;
    look.width = 1200;
    look.height = 400;
    auto page = std::make_unique<TBitmap>();
    BitmapOfImage(DrawTextPage(lines, look), *page);
    return page;
}

std::string firstWord(const std::optional<TOcrResult>& result) {
    return result && !result->words.empty() ? result->words.front().text : std::string();
}

// Holds the pool's one worker until released, so the jobs posted after it wait in the queue.
// The worker shares the state it waits on: woken late, it may look at it after the holder went.
class TBlockedWorker {
public:
    explicit TBlockedWorker(TWorkPool& pool) {
        pool.Post([state = state_] {
            std::unique_lock lock(state->mutex);
            state->released.wait(lock, [&] { return state->free; });
        });
    }
    ~TBlockedWorker() { Release(); }
    void Release() {
        const std::lock_guard lock(state_->mutex);
        state_->free = true;
        state_->released.notify_all();
    }

private:
    struct TState {
        std::mutex mutex;
        std::condition_variable released;
        bool free = false;
    };
    std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

}  // namespace

TEST(PageTexts, APageNotYetBegunIsReadByTheOneWhoAsksEvenOnTheSamePool) {
    if (PrepareOcr("eng")) GTEST_SKIP() << "no recognition data";
    TWorkPool pool(1);
    TPageTexts texts(pool, "eng");
    std::promise<std::string> onWorker;
    {
        TBlockedWorker blocked(pool);
        texts.Recognize("1.bmp", *drawn({"Alpha"}));
        // Asked here while the reading waits behind the blocked worker.
        EXPECT_EQ(firstWord(texts.Words("1.bmp")), "Alpha");
        // A save's job on the one worker asks for a page whose reading is queued behind it.
        pool.Post([&] { onWorker.set_value(firstWord(texts.Words("2.bmp"))); });
        texts.Recognize("2.bmp", *drawn({"Bravo"}));
    }
    std::future<std::string> word = onWorker.get_future();
    ASSERT_EQ(word.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(word.get(), "Bravo");
}

TEST(PageTexts, APageGivenAgainOrForgottenNeverGivesItsOldWords) {
    if (PrepareOcr("eng")) GTEST_SKIP() << "no recognition data";
    TWorkPool pool(2);
    TPageTexts texts(pool, "eng");
    texts.Recognize("1.bmp", *drawn({"Alpha"}));
    texts.Recognize("1.bmp", *drawn({"Charlie"}));  // turned, say, while the first was read
    EXPECT_EQ(firstWord(texts.Words("1.bmp")), "Charlie");
    EXPECT_EQ(texts.Count(), 1);
    texts.Forget("1.bmp");
    EXPECT_FALSE(texts.Words("1.bmp"));
    EXPECT_FALSE(texts.Words("never.bmp"));
    EXPECT_EQ(texts.Count(), 0);
}

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
