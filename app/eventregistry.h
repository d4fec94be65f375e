// A process-wide publish-and-subscribe registry: one part announces a
// named event, any number of objects react without knowing each other.
// The registry holds no subscriber; a subscriber leaves every name it
// joined when it goes, so the registry never points at a dead one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Published when the current plotting style changed (data 0).
inline constexpr const char* kPlottingStyleChangedEvent = "Current Plotting Style Changed";

class EventSubscriber {
 public:
  virtual ~EventSubscriber() = default;
  virtual void Notify(const std::string& name, intptr_t data) = 0;
};

class BasicEventSubscriber : public EventSubscriber {
 public:
  ~BasicEventSubscriber() override;
  // Joins the name; false (and nothing changes) when already joined.
  bool Subscribe(const std::string& name);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// A subscriber whose reaction is a function of the data word.
template <typename F>
class FunctorSubscriber : public BasicEventSubscriber {
 public:
  explicit FunctorSubscriber(F reaction) : reaction_(std::move(reaction)) {}
  void Notify(const std::string&, intptr_t data) override { reaction_(data); }

 private:
  F reaction_;
};

// A functor subscriber made and joined to the name at once; the owner
// keeps it (and so stays subscribed while it lives).
template <typename F>
std::unique_ptr<BasicEventSubscriber> MakeEventSubscriber(const std::string& name, F reaction) {
  auto subscriber = std::make_unique<FunctorSubscriber<F>>(std::move(reaction));
  subscriber->Subscribe(name);
  return subscriber;
}

class EventRegistry {
 public:
  static EventRegistry& Instance();
  bool Subscribe(EventSubscriber* subscriber, const std::string& name);
  bool IsSubscribed(EventSubscriber* subscriber, const std::string& name) const;
  bool Unsubscribe(EventSubscriber* subscriber, const std::string& name);
  // Subscribers are told in the order they joined; an unknown name does
  // nothing. A subscriber must not remove another of the same event while
  // it is told.
  void Publish(const std::string& name, intptr_t data);
  bool HasEntry(const std::string& name) const { return lists_.count(name) != 0; }

 private:
  std::map<std::string, std::vector<EventSubscriber*>> lists_;
};
