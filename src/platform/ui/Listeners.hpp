// The listeners of a control (a button's clicks, a toggle's or slider's changes):
// added once when a screen is wired, run in order on every event. A listener may
// add listeners or remove them all while they run; additions take effect from
// the next event, a removal at once.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace gt::ui {

template <typename... Args> class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    void Add(Listener l) { (_running ? _added : _list).push_back(std::move(l)); }
    void RemoveAll() {
        _added.clear();
        if (_running)
            _cleared = true;
        else
            _list.clear();
    }
    bool Empty() const { return _list.empty() && _added.empty(); }

    void Invoke(Args... args) {
        if (_running) return; // a listener that fires its own control does not recurse
        _running = true;
        for (std::size_t i = 0; i < _list.size() && !_cleared; ++i)
            _list[i](args...);
        _running = false;
        if (_cleared) _list.clear();
        _cleared = false;
        for (Listener& l : _added)
            _list.push_back(std::move(l));
        _added.clear();
    }

private:
    std::vector<Listener> _list, _added;
    bool _running = false, _cleared = false;
};

} // namespace gt::ui
