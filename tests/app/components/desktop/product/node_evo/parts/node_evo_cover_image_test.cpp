#include "components/desktop/product/node_evo/parts/node_evo_cover_image.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>

namespace {

TEST(NodeEvoCoverImageTest, WhatTheSquareShows) {
    using S = PictureCache::State;
    struct Case {
        bool hasPicture;
        S state;
        NodeEvoCoverShown shown;
    };
    const Case cases[] = {
        {false, S::none, NodeEvoCoverShown::placeholder}, {false, S::loaded, NodeEvoCoverShown::placeholder},
        {true, S::none, NodeEvoCoverShown::loading},      {true, S::loading, NodeEvoCoverShown::loading},
        {true, S::loaded, NodeEvoCoverShown::thumbnail},  {true, S::failed, NodeEvoCoverShown::fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodeEvoCoverShown(c.hasPicture, c.state), c.shown);
}

TEST(NodeEvoCoverImageTest, ThumbnailFallsBackAndThePreviewRestsOnHover) {
    FakeClock clock;
    // Nothing listens on port 1: the pictures fail at once.
    const QString host = QStringLiteral("http://127.0.0.1:1");
    NodeEvoCoverImage none(std::nullopt, 58, clock, host);
    EXPECT_EQ(none.shown(), NodeEvoCoverShown::placeholder);
    EXPECT_EQ(none.objectName(), QStringLiteral("node-evo-cover-placeholder"));
    none.pointerEntered();
    clock.advance(std::chrono::milliseconds(700));
    EXPECT_FALSE(none.preview());  // no picture, no preview

    NodeEvoCoverImage cover(QStringLiteral("/img/a.b.png"), 58, clock, host);
    ASSERT_TRUE(cover.thumbnailUrl());
    EXPECT_EQ(cover.thumbnailUrl()->toString(), QStringLiteral("http://127.0.0.1:1/img/a_mini.b.png"));
    EXPECT_EQ(cover.size(), QSize(58, 58));
    cover.show();
    ASSERT_TRUE(waitUntil([&] { return cover.shown() == NodeEvoCoverShown::fallback; }));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(cover.grab().save(folder + QStringLiteral("/node_evo_cover_fallback.png")));

    // Leaving before 600 ms opens nothing.
    cover.pointerEntered();
    clock.advance(std::chrono::milliseconds(500));
    cover.pointerLeft();
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(cover.preview());

    cover.pointerEntered();
    clock.advance(std::chrono::milliseconds(599));
    EXPECT_FALSE(cover.preview());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(cover.preview());
    EXPECT_EQ(cover.preview()->width(), NodeEvoCoverPreview::previewWidth);
    ASSERT_TRUE(waitUntil([&] { return cover.preview()->state() == PictureCache::State::failed; }));
    EXPECT_EQ(cover.preview()->size(), QSize(380, 195));
    EXPECT_TRUE(cover.preview()->grab().save(folder + QStringLiteral("/node_evo_cover_preview_failed.png")));
    clock.advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(cover.preview());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(cover.preview());
}

}  // namespace
