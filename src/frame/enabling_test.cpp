// Command enabling through the registry: slots, buttons and menu entries switched together, and a
// disabled command inert through the button, the menu entry and the shortcut alike.

#include "frame/enabling.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frame/program.h"
#include "frame/scripted_screen.h"
#include "testing/temp_dir.h"

namespace velk::frame {
namespace {

// Builds a program whose Clicks only count and whose widgets only record, then brings it to the
// state after start-up. dir and screen are declared before p because members are built in that
// order and p is given both. The tests compare three things: the slots, what the widgets were last
// told (shown) and which Clicks ran (runs).
class EnablingTest : public ::testing::Test {
 protected:
  EnablingTest() : p(dir.path(), screen) {
    // Every command has a Click that counts, and every widget records what it shows.
    for (const auto& m : kMenuItems) {
      if (!m.action.empty()) {
        const std::string key(m.action);
        p.commands.SetClick(key, [this, key] { ++runs[key]; });
      }
      const std::string name = Name(m.ref);
      p.commands.AddMenuEntry(m.ref, [this, name](bool on) { shown[name] = on; });
    }
    for (const auto& s : kCommandSlots) {
      if (s.button.empty()) continue;
      const std::string key(s.key);
      p.commands.AddButton(key, [this, key](bool on) { shown["button " + key] = on; });
    }
    // A second widget under the same key, standing for the query screen's Submit button. It must
    // follow each switch of cmdviewresults along with the toolbar button.
    p.commands.AddButton("cmdviewresults", [this](bool on) { shown["cmdSubmit"] = on; });
    // The widgets have to be registered before this point to record these first states.
    // initmenuflags writes slots only, so it is novariableschosen that turns off the entries
    // MenuBuilt had enabled.
    ToolbarCreated(p);
    MenuBuilt(p);
    initmenuflags(p);
    // What the start's new-query reset does.
    enabletoolbutton(p, "mnuimport");
    novariableschosen(p);
  }
  // A pad is recorded by its own name, a bar as popup and number, such as "view.3".
  static std::string Name(const MenuRef& r) {
    return r.is_pad() ? std::string(r.pad) : std::string(r.popup) + "." + std::to_string(r.bar);
  }
  bool Slot(int n) const { return p.g.Gamenuflags[n - 1]; }

  test::TempDir dir;
  ScriptedScreen screen;
  Program p;
  std::map<std::string, int> runs;
  std::map<std::string, bool> shown;
};

TEST_F(EnablingTest, StartUpStates) {
  for (const char* off : {"cmdsavequery", "cmdsaveasquery", "cmdviewresults", "cmdpreview",
                          "cmdrestrict", "cmdorderby"}) {
    EXPECT_FALSE(shown["button " + std::string(off)]) << off;
  }
  for (const char* on : {"cmdquitsys", "cmdopenquery", "cmdnewquery", "cmdfind", "cmdchooselang",
                         "cmdhelp", "cmddatadir", "cmdbrowse"}) {
    EXPECT_TRUE(shown["button " + std::string(on)]) << on;
  }
  for (const auto& m : kMenuItems) {
    const std::string n = Name(m.ref);
    const bool off = n == "mnucmdrestrict" || n == "mnucmdorderby" || n == "query.3" ||
                     n == "query.4" || n == "view.1" || n == "view.2";
    EXPECT_EQ(shown[n], !off) << n;
    // Entries without a slot are checked only for what they show; where a slot exists, it must
    // agree with the entry.
    if (const CommandSlot* s = FindCommandSlot(m.ref)) {
      EXPECT_EQ(Slot(s->slot), !off) << n;
    }
  }
  EXPECT_FALSE(shown["cmdSubmit"]);
  EXPECT_FALSE(p.save_button_enabled);
}

TEST_F(EnablingTest, SwitchesButtonEntryAndSlotTogether) {
  enabletoolbutton(p, "cmdviewresults");
  EXPECT_TRUE(shown["button cmdviewresults"] && shown["view.1"] && shown["cmdSubmit"] && Slot(14));
  disabletoolbutton(p, "cmdviewresults");
  EXPECT_FALSE(shown["button cmdviewresults"] || shown["view.1"] || shown["cmdSubmit"] || Slot(14));

  disabletoolbutton(p, "cmdquitsys");
  EXPECT_FALSE(shown["button cmdquitsys"] || shown["query.9"] || Slot(13));
  // The other bars of the same popup must not change when bar 9 is switched off.
  EXPECT_TRUE(shown["query.6"] && shown["query.7"]);

  // The two keys have separate slots, 8 and 20, so both must be switched back on before everything
  // about help is on again.
  for (const char* k : {"cmdhelp", "mnuhelp"}) disabletoolbutton(p, k);
  for (const char* k : {"cmdhelp", "mnuhelp"}) enabletoolbutton(p, k);
  EXPECT_TRUE(shown["mnucmdhelp"] && shown["help.1"] && shown["button cmdhelp"] && Slot(8) &&
              Slot(20));

  const auto before = p.g.Gamenuflags;
  enabletoolbutton(p, "no such key");
  disabletoolbutton(p, "CMDFIND");  // keys are exact, lower case
  EXPECT_EQ(p.g.Gamenuflags, before);
}

TEST_F(EnablingTest, QueryStateOperations) {
  changed(p, true);
  EXPECT_TRUE(Slot(11) && Slot(12) && p.save_button_enabled);
  changed(p, false);
  EXPECT_FALSE(Slot(11) || Slot(12) || p.save_button_enabled || shown["query.4"]);

  variableschosen(p);
  // These are the slots of the seven keys variableschosen enables. Slot 2 is absent from the list
  // after novariableschosen because that operation does not touch mnuview.
  for (int s : {2, 3, 4, 11, 12, 14, 15}) EXPECT_TRUE(Slot(s)) << s;
  // Open and New are switched off first; otherwise finding them on at the end would not show that
  // novariableschosen enables them.
  disabletoolbutton(p, "cmdopenquery");
  disabletoolbutton(p, "cmdnewquery");
  novariableschosen(p);
  for (int s : {3, 4, 11, 12, 14, 15}) EXPECT_FALSE(Slot(s)) << s;
  EXPECT_TRUE(Slot(9) && Slot(10) && shown["query.1"] && shown["button cmdnewquery"]);
}

TEST_F(EnablingTest, ResetmenuDisablesOnlyFalseSlots) {
  // What setting every prompt does: each entry defined again, enabled.
  for (const auto& m : kMenuItems) p.commands.set_entry_on(m.ref, true);
  resetmenu(p);
  for (const auto& m : kMenuItems) {
    const CommandSlot* s = FindCommandSlot(m.ref);
    // An entry without a slot stays enabled, since resetmenu goes through the slots only.
    EXPECT_EQ(p.commands.entry_on(m.ref), s == nullptr || Slot(s->slot)) << Name(m.ref);
  }
  EXPECT_FALSE(shown["button cmdsavequery"]);  // buttons untouched
}

// Each path to a command, with its slot off and on.
struct PathCase {
  const char* name;
  const char* key;  // the command run
  // Tries one path to the command and returns whether its Click ran.
  std::function<bool(Program&)> reach;
};

TEST_F(EnablingTest, EveryPathHonoursTheSlot) {
  const PathCase cases[] = {
      {"button", "cmdfind", [](Program& q) { return PressButton(q, "cmdfind"); }},
      {"menu bar", "cmdfind",
       [](Program& q) { return ChooseMenuEntry(q, {.popup = "view", .bar = 3}); }},
      {"button of a menu command", "cmdorderby",
       [](Program& q) { return PressButton(q, "cmdorderby"); }},
      {"pad", "cmdorderby",
       [](Program& q) { return ChooseMenuEntry(q, {.pad = "mnucmdorderby"}); }},
      {"shortcut", "cmdorderby",
       [](Program& q) {
         bool ran = false;
         // For an entry that runs a command PressShortcut returns null whether or not it ran, so
         // ran is the only sign.
         PressShortcut(q, "Ctrl+Shift+O", &ran);
         return ran;
       }},
      {"shortcut of a bar", "cmdnewquery",
       [](Program& q) {
         bool ran = false;
         PressShortcut(q, "Ctrl+N", &ran);
         return ran;
       }},
  };
  for (const auto& c : cases) {
    // Both states are set explicitly because the commands start differently: cmdfind on,
    // cmdorderby off.
    for (bool on : {false, true}) {
      if (on) {
        enabletoolbutton(p, c.key);
      } else {
        disabletoolbutton(p, c.key);
      }
      runs.clear();
      EXPECT_EQ(c.reach(p), on) << c.name << " " << on;
      // The count is checked besides the result, so a path that reported false but still ran the
      // Click would fail, as would one that ran it twice.
      EXPECT_EQ(runs[c.key], on ? 1 : 0) << c.name << " " << on;
    }
  }
}

TEST_F(EnablingTest, BarsOfADisabledPadAreInert) {
  disabletoolbutton(p, "mnuquery");
  // Starts as true, so the first shortcut also shows that PressShortcut clears the flag when
  // nothing runs.
  bool ran = true;
  for (const char* key : {"Ctrl+Z", "Ctrl+U", "Ctrl+E", "Ctrl+S"}) {
    PressShortcut(p, key, &ran);
    EXPECT_FALSE(ran) << key;
  }
  EXPECT_FALSE(ChooseMenuEntry(p, {.popup = "query", .bar = 6}));
  EXPECT_TRUE(runs.empty());
  // Zip is not switched on its own: the pad alone decides.
  enabletoolbutton(p, "mnuquery");
  EXPECT_TRUE(ChooseMenuEntry(p, {.popup = "query", .bar = 6}));
}

TEST_F(EnablingTest, ACommandWithNothingToRunStaysDisabled) {
  // An empty Click counts as none. The slot stays on, yet button and entry must show disabled, and
  // ShowCommandStates is what brings the widgets up to date after the change.
  p.commands.SetClick("cmdfind", nullptr);
  ShowCommandStates(p);
  EXPECT_TRUE(Slot(16));
  EXPECT_FALSE(shown["button cmdfind"] || shown["view.3"]);
  EXPECT_FALSE(PressButton(p, "cmdfind"));
  EXPECT_FALSE(ChooseMenuEntry(p, {.popup = "view", .bar = 3}));
}

// A key shown beside an entry reaches that entry: no two entries share one, Open has Ctrl+O.
TEST(ShortcutOwnersTest, EachKeyReachesTheEntryThatShowsIt) {
  std::map<std::string, std::string> owner;
  // Counts the entries that show a key. The map holds one element per distinct key, so two entries
  // sharing a key, or one without an owner, would leave it smaller than this count.
  size_t with_key = 0;
  for (const auto& m : kMenuItems) with_key += m.shortcut.empty() ? 0 : 1;
  for (const auto& o : ShortcutOwners()) {
    owner[std::string(o.shortcut)] =
        o.entry.is_pad() ? std::string(o.entry.pad)
                         : std::string(o.entry.popup) + "." + std::to_string(o.entry.bar);
    const MenuItem* m = FindMenuItem(o.entry);
    // PressShortcut uses the menu item found for an owner directly, so each owner has to be a
    // known entry.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shortcut, o.shortcut);
  }
  EXPECT_EQ(owner.size(), with_key);
  EXPECT_EQ(owner["Ctrl+O"], "query.1");
  EXPECT_EQ(owner["Ctrl+R"], "mnucmdrestrict");
  EXPECT_EQ(owner["Ctrl+S"], "query.3");
  EXPECT_EQ(owner["Ctrl+D"], "query.5");
}

}  // namespace
}  // namespace velk::frame
