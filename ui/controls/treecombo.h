// A combo box whose drop-down is a tree: papers and other catalogue items
// arranged in groups. The owner fills the tree each time it opens and
// takes the choice; the combo shows only the chosen item's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"

class QTreeWidget;
class QTreeWidgetItem;
class CBRDTreeCombo;

// The data of a tree item or of the choice; the tree or the combo owns it.
class CTreeComboObject {
 public:
  virtual ~CTreeComboObject() = default;
};

// The owner's side: fills the tree and accepts a choice.
class ITreeComboSource {
 public:
  virtual ~ITreeComboSource() = default;
  virtual void FillTree(CBRDTreeCombo* combo, int sourcekey, int sourceoption) = 0;
  // Takes the tree's current item; true closes the popup.
  virtual bool AcceptChoice(CBRDTreeCombo* combo, int sourcekey) = 0;
};

class CPopupTreeForCombo : public qb::desk::Window {
 public:
  CBRDTreeCombo* ownercombo = nullptr;

  QTreeWidget* tree() const;
  // Adds an item under parent (null: a root); the tree takes the object.
  QTreeWidgetItem* InsertItem(const std::string& text, QTreeWidgetItem* parent,
                              std::unique_ptr<CTreeComboObject> object);
  // Makes an item current without it counting as a choice.
  void SetCurrentItem(QTreeWidgetItem* item);
  CTreeComboObject* CurrentObject() const;
  std::string CurrentText() const;
  size_t ObjectCount() const { return objects_.size(); }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  friend class CBRDTreeCombo;
  void connectsignals();
  std::vector<std::unique_ptr<CTreeComboObject>> objects_;
  bool userinput_ = false;
};

class CBRDTreeCombo : public qb::desk::ComboBox {
 public:
  // Posted between the combo and its tree.
  static constexpr uint32_t kMsgChoiceMade = 0x0400 + 1;
  static constexpr uint32_t kMsgTreeCreated = 0x0400 + 2;
  static constexpr uint32_t kMsgTreeLostFocus = 0x0400 + 3;

  ~CBRDTreeCombo() override;

  int popupwidth = 200;
  int popupheight = 200;
  ITreeComboSource* listener = nullptr;
  int dropped = 0;
  int sourcekey = 0;
  int chosenvalue = 0;
  int sourceoption = 0;

  virtual bool ShowPopup();
  virtual bool HidePopup();
  // The combo takes the object (releasing the one before), keeps the value
  // and shows the text as its current item.
  void SetChoice(std::unique_ptr<CTreeComboObject> object, const std::string& text, int value);
  CTreeComboObject* ChosenObject() const { return chosen_.get(); }
  CPopupTreeForCombo& Popup() { return popup_; }
  bool PopupOpen() const { return popup_.exists(); }

  // The popup's place on the screen: below the combo when it fits above
  // the screen's bottom, else above it.
  static qb::winrect PopupRect(const qb::winrect& combo, int width, int height, int screenheight);

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  std::unique_ptr<CTreeComboObject> chosen_;
  CPopupTreeForCombo popup_;
};
