// What every rule-type list does, whatever window shows it: the stage
// bar's combo and the geometry page's list box fill themselves with the
// rule types of a view, find, add and choose entries the same way, and
// keep a rule-type entry (type, name, pointage) with each item. Each
// window brings only its list primitives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "defaults/catalogue/designsets.h"

class BasicEventSubscriber;

// The first row of each text of a list, kept as rows come and go, so that
// finding an entry by its text does not walk the list. Rows inserted or
// removed near the end (where a rule-type list grows) cost little.
class CTextRowIndex {
 public:
  void Clear();
  // A row of the text at row (0 to Rows()); the rows from there on move
  // down by one.
  void Insert(int row, std::string text);
  void Remove(int row);
  void Replace(int row, std::string text);
  // The first row of exactly the text, -1 without one.
  int First(const std::string& text) const;
  int Rows() const { return static_cast<int>(rows_.size()); }

 private:
  struct Slot {
    int first = -1;
    int count = 0;
  };
  using Node = std::unordered_map<std::string, Slot>::value_type;
  std::unordered_map<std::string, Slot> texts_;
  // Each row's text; the map's elements stay where they are as it grows.
  std::vector<Node*> rows_;
};

class CKMView;
class CDefaultContainer;
class CTableData;

class CLineTypeCtrl {
 public:
  // The type of an entry chosen by name (a special rule by its name), and
  // of the closing "其它..." entry.
  static constexpr int kNamed = 65535;
  static constexpr int kMore = -1;

  // Every list hears of plotting style changes for as long as it lives.
  CLineTypeCtrl();
  virtual ~CLineTypeCtrl();
  CLineTypeCtrl(const CLineTypeCtrl&) = delete;
  CLineTypeCtrl& operator=(const CLineTypeCtrl&) = delete;

  // A name that reads as a whole number: the last entry of that type;
  // any other name: the item of exactly that text. False (index -1) when
  // there is none.
  bool FindEntry(const std::string& name, int* index) const;
  // The first entry of exactly that text ("其它..." never), -1 without one.
  int FindText(const std::string& text) const;
  // See the fill: a number becomes the display name of its type ("类型 n"
  // without one); with checktable a name the table knows is a rule by its
  // name and an unknown one takes type, except that nothing is added (-1)
  // for type kNamed. The index, an entry already there not added again.
  int AddEntryByName(CKMView* view, const std::string& name, CDefaultContainer* table, bool checktable, int type);
  // The user's default set, the types the view's document uses (99
  // never), for a design its recent types and rule names, the current
  // type selected, "其它..." last.
  void FillTypes(CKMView* view);
  virtual void SelectCurrentType(CKMView* view) { (void)view; }
  // The selected index, negative without one. With allowdialog the
  // closing entry opens the other rule types' dialog: its choice is found
  // or added and selected and its pointage given; -1 on Cancel. type: the
  // entry's type; pointage: a named entry's pointage, else -1.
  int GetSelectedType(CKMView* view, bool allowdialog, int* pointage, int* type);
  virtual void RememberSelection(CKMView* view, int index) { (void)view, (void)index; }
  // The pointage new lines get, where the list keeps one (the list box:
  // none).
  virtual void SetDefaultPointage(CKMView* view, int pointage) { (void)view, (void)pointage; }
  // The index of the text's entry, -1 without one; a design keeps a text
  // it lacks among its recent rule names, so that the next fill lists it.
  // With setpointage the pointage becomes the default one first.
  int FindOrNoteType(CKMView* view, int pointage, const std::string& text, bool setpointage);
  // The selected entry becomes the view's choice (see RememberSelection).
  // With allowdialog the closing entry opens the other rule types' dialog
  // and its choice, found in the list filled again, is the one taken; its
  // pointage is given. Negative without a selection, on Cancel, or when
  // the choice is not listed even then.
  int MakeSelectionDefault(CKMView* view, bool allowdialog, int* pointage);
  // Told of the text of an entry the user typed; no list keeps it yet.
  virtual void NoteEntryText(CKMView* view, const std::string& text) { (void)view, (void)text; }
  // The entries take the look the current plotting style gives their
  // types (the list box draws no samples and keeps its own).
  virtual void ApplyPlottingStyle() {}
  // The current style of the process's plotting style table becomes the
  // list's, and the entries follow it.
  void OnPlottingStyleChanged();
  // An entry of the type and name, with the look of new entries.
  static std::unique_ptr<CLineTypeEntry> NewEntry(const std::string& name, int type);
  // The pen, width and pattern the list's plotting style gives the
  // entry's type; an entry the style does not name, or a list without a
  // style, keeps its own.
  void ApplyStyleTo(CLineTypeEntry& entry) const;

  // The entry's type and pointage; -1 and 2 without an entry.
  static void DecodeEntry(const CLineTypeEntry* entry, int* type, int* pointage);
  // The item's entry replaced by a new one of the name and type.
  void MakeEntry(int index, const std::string& name, int type);
  // The item's entry (null without one) and its type (-1 without one).
  const CLineTypeEntry* EntryAt(int index) const;
  int TypeAt(int index) const;
  // The index of the closing "其它..." entry, -1 when the list has none.
  int MoreIndex() const;
  // Inserts an entry before "其它..." (at the end without one).
  int InsertBeforeMore(const std::string& text, int type);
  // The item's data: the entry, kept until its item goes.
  void SetEntry(int index, std::unique_ptr<CLineTypeEntry> entry);

  // ---- list primitives
  virtual int AddString(const std::string& text) = 0;
  virtual int InsertString(int index, const std::string& text) = 0;
  virtual void DeleteString(int index) = 0;
  virtual void ResetList() = 0;
  virtual void SetItemPointer(int index, CLineTypeEntry* entry) = 0;
  virtual CLineTypeEntry* GetItemPointer(int index) const = 0;
  virtual int GetCount() const = 0;
  virtual int GetCurSel() const = 0;
  virtual void SetCurSel(int index) = 0;
  virtual std::string GetText(int index) const = 0;
  // The first item of exactly the text, -1 without one; a window that can
  // search its own items faster brings its own.
  virtual int FindItemText(const std::string& text) const;
  virtual void SizeDropDown() {}
  // Filled again for the view (the list box: the fill alone).
  virtual void AttachView(CKMView* view) = 0;

 protected:
  // The current style taken once, before the first entry made by name.
  void FetchPlottingStyle();
  // The entries given the style's look; true when any changed.
  bool RestyleEntries();
  int AddWithEntry(const std::string& text, int type, const std::string& name);
  // The list emptied with its entries.
  void ResetEntries();
  void ForgetEntry(int index);
  // The remembered selection of each view.
  std::map<const CKMView*, int> remembered_;

 private:
  // The look of a rule type in the list's plotting style. A copy: the
  // process's table may be read again while the list lives.
  struct StyleLook {
    int32_t pen = 1, width = 4, pattern = 0;
  };
  void takestyle(CTableData* style);
  std::vector<std::unique_ptr<CLineTypeEntry>> entries_;
  std::map<int32_t, StyleLook> style_;
  bool stylefetched_ = false;
  std::unique_ptr<BasicEventSubscriber> stylesubscriber_;
};

// The display text of a rule type for the lists: its name, else "类型 n".
std::string RuleTypeListName(CKMView* view, int type);
