/*
 * Checks how the window's drop target answers a drag: the effect it shows, the formats it takes,
 * the event a drop raises, and its registration with a window. Most tests play OLE's part and call
 * DragEnter, DragOver, DragLeave and Drop themselves on a made-up data object, so no mouse is
 * needed. Where a window is registered, OLE is started first and, being declared first, is closed
 * last.
 */
#include "window/drop_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/file_drag_source.h"

namespace {

// Effects are bits: move | link describes a source that allows either, and none is zero.
constexpr DWORD none = DROPEFFECT_NONE, copy = DROPEFFECT_COPY, move = DROPEFFECT_MOVE,
                link = DROPEFFECT_LINK, all = copy | move | link;
constexpr DWORD ctrl = MK_CONTROL, shift = MK_SHIFT;

// With no key the first allowed effect of copy, move and link wins, so move | link gives move.
// Ctrl asks for a copy and Shift for a move, with no fallback: Ctrl with move | link gives none.
// Both keys together give none even when a link is allowed.
TEST(ChooseDropEffect, FollowsKeysAndWhatTheSourceAllows) {
  struct Case {
    DWORD keys;
    DWORD allowed;
    bool acceptable;
    DWORD effect;
  };
  const Case cases[] = {
      {0, all, false, none},
      {ctrl, copy, false, none},
      {0, all, true, copy},
      {0, move | link, true, move},
      {0, link, true, link},
      {0, none, true, none},
      {MK_LBUTTON, move | link, true, move},  // the button of a real drag is no key
      {MK_ALT, all, true, copy},              // nor is Alt
      {ctrl, all, true, copy},
      {ctrl, move | link, true, none},
      {shift, all, true, move},
      {shift, copy | link, true, none},
      {ctrl | shift, all, true, none},
      {ctrl | shift | MK_LBUTTON, copy, true, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << c.keys << ", allowed " << c.allowed
                                    << ", acceptable " << c.acceptable);
    EXPECT_EQ(ChooseDropEffect(c.keys, c.allowed, c.acceptable), c.effect);
  }
}

enum class Offer { files, wide_files, text, files_and_text };

// Any offer but plain text carries a file list, even one of no files, in ANSI or UTF-16 form. The
// text is there to show that it neither raises an event nor gets in the way of the list.
void OfferData(TestDataObject& data, Offer offer, const std::vector<std::string>& files) {
  if (offer != Offer::text) {
    data.Offer(CF_HDROP, FileListBytes(files, offer == Offer::wide_files));
  }
  if (offer == Offer::text || offer == Offer::files_and_text) {
    // The 15 bytes are the 14 characters and the NUL that ends CF_TEXT data.
    data.Offer(CF_TEXT, std::string(u8"C:\\dragged.txt", 15));
  }
}

// The calls OLE makes on a registered target, made directly so that keys and allowed
// effects can be chosen freely.
TEST(DropTarget, RaisesOneEventPerDropAndAnswersNoEffect) {
  // 3 + 700 + 9 = 712 bytes, where MAX_PATH is 260, so a path buffer of fixed MAX_PATH size would
  // cut it short.
  const std::string long_path = u8"C:\\" + std::string(700, 'd') + "\\long.txt";
  struct Case {
    const char* name;
    Offer offer;
    std::vector<std::string> files;
    DWORD keys;
    DWORD allowed;
    DWORD effect;                     // offered while the drag is over the window
    std::vector<std::string> events;  // the event's Text, if it is raised
  };
  // One file gives its bare path, while two give each path with a CR LF after it. In the last
  // column {""} is one event with an empty text, as for a list of no files, and {} is no event at
  // all.
  const Case cases[] = {
      {"one file", Offer::files, {u8"C:\\in\\words.txt"}, 0, all, copy, {u8"C:\\in\\words.txt"}},
      {"two files, in order",
       Offer::files,
       {u8"D:\\b.txt", u8"C:\\a.txt"},
       0,
       all,
       copy,
       {u8"D:\\b.txt\r\nC:\\a.txt\r\n"}},
      {"a list of no files", Offer::files, {}, 0, all, copy, {""}},
      {"text only", Offer::text, {}, 0, all, none, {}},
      {"files and text", Offer::files_and_text, {u8"C:\\a.txt"}, 0, all, copy, {u8"C:\\a.txt"}},
      {"shift: a move is shown",
       Offer::files,
       {u8"C:\\a.txt"},
       shift,
       copy | move,
       move,
       {u8"C:\\a.txt"}},
      {"shift, source allows only copy", Offer::files, {u8"C:\\a.txt"}, shift, copy, none, {}},
      {"ctrl and shift", Offer::files, {u8"C:\\a.txt"}, ctrl | shift, all, none, {}},
      {"a path far longer than MAX_PATH", Offer::files, {long_path}, 0, all, copy, {long_path}},
      {"UTF-16 list with Chinese names",
       Offer::wide_files,
       {u8"C:\\文本\\词表.txt", u8"C:\\资料\\b.txt"},
       0,
       all,
       copy,
       {u8"C:\\文本\\词表.txt\r\nC:\\资料\\b.txt\r\n"}},
  };

  ScopedOle ole;
  ASSERT_TRUE(ole.ok());
  DropTestWindow window;
  std::vector<std::string> events;
  DropTarget target([&events](const std::string& text) { events.push_back(text); });
  target.accept_files = true;
  ASSERT_TRUE(target.Register(window.get()));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One target serves all the cases, so anything it kept from the drag before would show up in
    // the next.
    events.clear();
    TestDataObject data;
    OfferData(data, c.offer, c.files);
    const POINTL point = {150, 150};

    // The effect goes in as what the source allows and comes out as the answer, so it is set anew
    // before each call. Otherwise DragOver would be offered only what DragEnter had chosen, and
    // Drop likewise.
    DWORD effect = c.allowed;
    ASSERT_EQ(target.DragEnter(&data, c.keys, point, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.allowed;
    ASSERT_EQ(target.DragOver(c.keys, point, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.allowed;
    ASSERT_EQ(target.Drop(&data, c.keys, point, &effect), S_OK);
    EXPECT_EQ(effect, none) << "the source must see no effect, so it never moves the files";
    EXPECT_EQ(events, c.events);
    // Whoever gets a medium from a data object must release it. Equal counts rule out a leak, and
    // also hold at 0 and 0 when a refused drop fetches nothing.
    EXPECT_EQ(data.media_released(), data.data_handed_out) << "every medium released once";
  }
  target.Revoke();
}

TEST(DropTarget, AcceptsOnlyTheFormatsTurnedOn) {
  struct Case {
    const char* name;
    bool text, html, url, files;  // the settings
    const char* offered;          // a registered format name, or null for CF_HDROP/CF_TEXT
    CLIPFORMAT standard;
    bool acceptable;
  };
  const Case cases[] = {
      {"everything off, file list", false, false, false, false, nullptr, CF_HDROP, false},
      {"files on, file list", false, false, false, true, nullptr, CF_HDROP, true},
      {"files on, text", false, false, false, true, nullptr, CF_TEXT, false},
      {"files on, HTML", false, false, false, true, "HTML Format", 0, false},
      {"files on, URL", false, false, false, true, "UniformResourceLocator", 0, false},
      {"text on, text", true, false, false, false, nullptr, CF_TEXT, true},
      {"text on, file list", true, false, false, false, nullptr, CF_HDROP, false},
      {"HTML on, HTML", false, true, false, false, "HTML Format", 0, true},
      {"URL on, URL", false, false, true, false, "UniformResourceLocator", 0, true},
  };

  ScopedOle ole;
  ASSERT_TRUE(ole.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int events = 0;
    // A fresh target for each case keeps one case's settings out of the next. It needs no window,
    // since the calls are made directly.
    DropTarget target([&events](const std::string&) { ++events; });
    target.accept_text = c.text;
    target.accept_html = c.html;
    target.accept_url = c.url;
    target.accept_files = c.files;
    TestDataObject data;
    // Windows gives the same number for the same format name, so the target recognises the format
    // if it registers that name too.
    const CLIPFORMAT format =
        c.offered ? static_cast<CLIPFORMAT>(RegisterClipboardFormatA(c.offered)) : c.standard;
    // Outside the file list the content is a mere x, since the format alone decides whether the
    // drag is accepted.
    data.Offer(format, format == CF_HDROP ? FileListBytes({u8"C:\\a.txt"}, false) : "x");

    DWORD effect = all;
    target.DragEnter(&data, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, c.acceptable ? copy : none);
    effect = all;
    target.Drop(&data, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, none);
    // Only a file list with file acceptance on makes an event.
    EXPECT_EQ(events, c.files && format == CF_HDROP ? 1 : 0);
  }
}

// DragOver is handed no data object, so its answer rests on what DragEnter kept. After DragLeave
// that must be gone: DragOver shows none, and even a Drop with a good file list raises no event.
TEST(DropTarget, ForgetsTheDragWhenItLeaves) {
  ScopedOle ole;
  int events = 0;
  DropTarget target([&events](const std::string&) { ++events; });
  target.accept_files = true;
  TestDataObject data;
  data.Offer(CF_HDROP, FileListBytes({u8"C:\\a.txt"}, false));
  DWORD effect = all;
  target.DragEnter(&data, 0, {0, 0}, &effect);
  target.DragLeave();
  effect = all;
  target.DragOver(0, {0, 0}, &effect);
  EXPECT_EQ(effect, none);
  effect = all;
  target.Drop(&data, 0, {0, 0}, &effect);
  EXPECT_EQ(events, 0);
}

TEST(DropTargetRegistration, OneWindowAtATime) {
  ScopedOle ole;
  ASSERT_TRUE(ole.ok());
  DropTestWindow first, second;
  DropTarget target(nullptr);

  EXPECT_TRUE(target.Register(first.get()));
  EXPECT_FALSE(target.Register(second.get()));
  // RevokeDragDrop serves as a probe: this result means that the window has no drop target, so the
  // refused call registered nothing.
  EXPECT_EQ(RevokeDragDrop(second.get()), DRAGDROP_E_NOTREGISTERED);

  target.Revoke();
  EXPECT_EQ(RevokeDragDrop(first.get()), DRAGDROP_E_NOTREGISTERED) << "not revoked";
  target.Revoke();  // a second revoke has nothing left to undo

  EXPECT_TRUE(target.Register(second.get()));
  target.Revoke();
}

TEST(DropTargetRegistration, RefusalLeavesNothingToUndo) {
  ScopedOle ole;
  ASSERT_TRUE(ole.ok());
  DropTestWindow window;
  DropTarget target(nullptr);

  // The temporary window object ends with this statement, which leaves the handle of a window that
  // is gone.
  HWND gone = DropTestWindow().get();
  EXPECT_FALSE(target.Register(gone));

  // A window that has a drop target already: ours is refused, and revoking ours must
  // not take the other one away.
  DropTarget other(nullptr);
  // Registered through OLE itself and not through Register, so that `other` plays a foreign target
  // and the test removes it by hand.
  ASSERT_EQ(RegisterDragDrop(window.get(), &other), S_OK);
  EXPECT_FALSE(target.Register(window.get()));
  target.Revoke();
  // Succeeds only if the other target is still registered, and at the same time frees the window
  // for the last step.
  EXPECT_EQ(RevokeDragDrop(window.get()), S_OK) << "the other registration was lost";

  // Refusals left no trace: the window can be registered now.
  EXPECT_TRUE(target.Register(window.get()));
  target.Revoke();
}

}  // namespace
