// The `ZIP压缩` component: its hidden window, the extract command's references and arguments,
// progress events and the answers that cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/extract/component_operation.h"
#include "runtime/compress/zip_component.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace {

using support::File;

// The fixture registers its component under this pair; other tests alter one half at a time to get
// a reference that matches nothing.
constexpr uint32_t kWindow = 0x52010001;
constexpr uint32_t kComponent = 0x16010010;

struct Event {
  int event;
  int argc;
  uint32_t argType;
  int32_t percent;
  bool operator==(const Event& o) const {
    return event == o.event && argc == o.argc && argType == o.argType && percent == o.percent;
  }
};

// Builds the expected event list: each percentage arrives as a single integer argument.
std::vector<Event> Progress(std::vector<int32_t> percents) {
  std::vector<Event> out;
  for (int32_t p : percents) out.push_back({rt::kProgressEvent, 1, rt::kTypeInteger, p});
  return out;
}

// Records every event; `answer` gives the handler's result for the n-th event (1-based).
class Sink final : public rt::EventSink {
 public:
  void Dispatch(const rt::Component&, int event, int argc, const rt::ArgValue* args,
                rt::ArgValue* result) override {
    // Recorded before answering, so the number passed to the handler counts the current event.
    // Without arguments, type and percentage are stored as 0.
    events.push_back(
        {event, argc, argc > 0 ? args[0].type : 0u, argc > 0 ? rt::AsInt(args[0]) : 0});
    // With no handler set, the result is left as the caller prepared it.
    if (answer) *result = answer(static_cast<int>(events.size()));
  }
  std::vector<Event> events;
  std::function<rt::ArgValue(int)> answer;
};

class ZipComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.reset(CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(parent_);
    component_ = rt::ZipComponent::Create(kWindow, kComponent, parent_.get(), &sink_,
                                          extract::ExtractForComponent);
    ASSERT_NE(component_, nullptr);
    // The folder is named after the running test, which keeps the tests' files apart.
    folder_ = support::TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    archive_ = folder_ + "archive.zip";
    destination_ = folder_ + "dest";
  }
  void TearDown() override {
    // The component goes before the parent, whose destruction would take the child window with it.
    // Tests may have reset either one already; a second reset does nothing.
    component_.reset();
    parent_.reset();
  }

  // Entries are named f0, f1 and so on, in archive order, so the files found afterwards show how
  // far an extraction got.
  void WriteArchive(int files) {
    std::vector<support::Entry> entries;
    for (int i = 0; i < files; ++i) entries.push_back(File("f" + std::to_string(i), "data"));
    ASSERT_TRUE(support::WriteWholeFile(archive_, support::Build(entries)));
  }

  // Passes the real argument count, so a short or empty list tests a call with arguments left off.
  rt::ArgValue Run(const std::vector<rt::ArgValue>& args) {
    return rt::CallCommand(rt::ExtractCommand, static_cast<int>(args.size()), args.data());
  }
  // The regular call: a valid reference plus the current archive_ and destination_, which a test
  // may change beforehand.
  rt::ArgValue Run() {
    return Run({rt::ComponentArg(rt::kZipComponentTypeCode, kWindow, kComponent),
                rt::TextArg(archive_.c_str()), rt::TextArg(destination_.c_str())});
  }

  rt::UniqueWindow parent_;
  Sink sink_;
  std::unique_ptr<rt::ZipComponent> component_;
  std::string folder_, archive_, destination_;
};

TEST_F(ZipComponentTest, IsRegisteredWithAHiddenChildWindow) {
  EXPECT_EQ(rt::FindComponent(kWindow, kComponent), component_.get());
  EXPECT_EQ(component_->TypeCode(), 0x00020001u);
  HWND child = FindWindowExW(parent_.get(), nullptr, L"rtZipComponent", nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_TRUE(component_->HasWindow());
  // Destroying the component must both remove its registration and destroy its window.
  component_.reset();
  EXPECT_EQ(rt::FindComponent(kWindow, kComponent), nullptr);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(ZipComponentTest, NoParentNoComponent) {
  EXPECT_EQ(
      rt::ZipComponent::Create(kWindow, 0x16010099, nullptr, &sink_, extract::ExtractForComponent),
      nullptr);
  // A failed creation must leave no registration behind.
  EXPECT_EQ(rt::FindComponent(kWindow, 0x16010099), nullptr);
}

TEST_F(ZipComponentTest, ExtractRaisesProgressEvents) {
  WriteArchive(2);
  const rt::ArgValue result = Run();
  EXPECT_EQ(result.type, rt::kTypeInteger);
  EXPECT_EQ(rt::AsInt(result), 1);
  // Two files give 0 at the start, then 50 and 100 as each one is done.
  EXPECT_EQ(sink_.events, Progress({0, 50, 100}));
  EXPECT_EQ(support::Tree(destination_ + "\\"), (std::vector<std::string>{"f0", "f1"}));
}

// Only a boolean false stops the run; true, an integer 0 and no answer at all let it go on. The
// result is 1 even for a cancelled extraction.
TEST_F(ZipComponentTest, OnlyFalseCancels) {
  struct {
    const char* name;
    rt::ArgValue answer;
    std::vector<int32_t> events;
    std::vector<std::string> files;
  } cases[] = {
      {"false", rt::BoolArg(false), {0, 25, 50}, {"f0", "f1", "f2"}},
      {"true", rt::BoolArg(true), {0, 25, 50, 75, 100}, {"f0", "f1", "f2", "f3"}},
      {"integer 0", rt::IntArg(0), {0, 25, 50, 75, 100}, {"f0", "f1", "f2", "f3"}},
      {"nothing", rt::OmittedArg(), {0, 25, 50, 75, 100}, {"f0", "f1", "f2", "f3"}},
  };
  WriteArchive(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the list also restarts the event number the handler receives, so n == 3 means the
    // third event of each case.
    sink_.events.clear();
    // A destination per case, or files of an earlier case would show up in the Tree comparison.
    destination_ = folder_ + c.name;
    sink_.answer = [&](int n) { return n == 3 ? c.answer : rt::OmittedArg(); };
    EXPECT_EQ(rt::AsInt(Run()), 1);
    EXPECT_EQ(sink_.events, Progress(c.events));
    EXPECT_EQ(support::Tree(destination_ + "\\"), c.files);
  }
}

TEST_F(ZipComponentTest, NoEventsOnceTheWindowIsGone) {
  WriteArchive(2);
  // Windows destroys child windows along with their parent, so the component object lives on
  // without its window. The extraction must still finish, silently.
  parent_.reset();
  EXPECT_FALSE(component_->HasWindow());
  EXPECT_EQ(rt::AsInt(Run()), 1);
  EXPECT_TRUE(sink_.events.empty());
  EXPECT_TRUE(support::Exists(destination_ + "\\f1"));
}

TEST_F(ZipComponentTest, HandlerThatDestroysTheComponentEndsTheEvents) {
  WriteArchive(3);
  sink_.answer = [&](int n) {
    // The component is destroyed inside its own event, while the extraction is running. Of the
    // expected 0, 33, 66 and 100 only the first two arrive, yet all files up to f2 are written, so
    // the rest of the run must not touch the component.
    if (n == 2) component_.reset();
    return rt::OmittedArg();
  };
  EXPECT_EQ(rt::AsInt(Run()), 1);
  EXPECT_EQ(sink_.events, Progress({0, 33}));
  EXPECT_TRUE(support::Exists(destination_ + "\\f2"));
}

TEST_F(ZipComponentTest, ReferenceToNoLiveArchiveComponentDoesNothing) {
  WriteArchive(1);
  // A live component with a different type code, so that the lookup by its ids can succeed and the
  // type has to be what refuses it.
  rt::Component other(kWindow, 0x16010004, 0x00010001, nullptr);
  const rt::ArgValue a = rt::TextArg(archive_.c_str());
  const rt::ArgValue d = rt::TextArg(destination_.c_str());
  // Each list breaks the reference in one way: component id, window id, the component's real type,
  // the tag, a plain integer, and no arguments at all. The texts are valid, so only the reference
  // can be the cause.
  const std::vector<rt::ArgValue> refs[] = {
      {rt::ComponentArg(rt::kZipComponentTypeCode, kWindow, 0x16010011), a, d},  // none there
      {rt::ComponentArg(rt::kZipComponentTypeCode, 0x52010002, kComponent), a, d},
      {rt::ComponentArg(rt::kZipComponentTypeCode, kWindow, 0x16010004), a, d},  // another type
      {rt::ComponentArg(0x00010001, kWindow, kComponent), a, d},                 // wrong tag
      {rt::IntArg(1), a, d},
      {},
  };
  for (const std::vector<rt::ArgValue>& args : refs) {
    const rt::ArgValue result = Run(args);
    EXPECT_EQ(result.type, rt::kTypeInteger);
    // 0 stands for a refused reference, apart from the -1 that a bad text gives in the next test.
    EXPECT_EQ(rt::AsInt(result), 0);
  }
  EXPECT_TRUE(sink_.events.empty());
  EXPECT_FALSE(support::Exists(destination_));
}

TEST_F(ZipComponentTest, MissingTextGivesMinusOneWithoutEvents) {
  WriteArchive(1);
  const rt::ArgValue ref = rt::ComponentArg(rt::kZipComponentTypeCode, kWindow, kComponent);
  const rt::ArgValue a = rt::TextArg(archive_.c_str());
  const rt::ArgValue d = rt::TextArg(destination_.c_str());
  // The reference is valid throughout. An omitted, absent or null text and an integer in its place
  // are all treated alike: -1, with no event and no destination folder.
  const std::vector<rt::ArgValue> calls[] = {
      {ref, rt::OmittedArg(), d},     {ref, a, rt::OmittedArg()}, {ref, a}, {ref},
      {ref, rt::TextArg(nullptr), d}, {ref, rt::IntArg(5), d},
  };
  for (const std::vector<rt::ArgValue>& args : calls) {
    EXPECT_EQ(rt::AsInt(Run(args)), -1);
  }
  EXPECT_TRUE(sink_.events.empty());
  EXPECT_FALSE(support::Exists(destination_));
}

}  // namespace
