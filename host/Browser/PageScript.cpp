/*
 * Generates the JavaScript that exposes host objects to a top-level page, and the scripts that
 * answer its calls. The kBridge function is applied to a JSON list of object names and their
 * function names. Each generated function sends only its first argument, encoded as the tagged
 * tree that ValueWire reads, through the window.__vhostCall binding as JSON {id, object, function,
 * argument}, and returns a promise. The host settles that promise later by running ResolveScript
 * or RejectScript with the same id.
 */
#include "Browser/detail/PageScript.hpp"

#include "Browser/detail/ValueWire.hpp"

namespace vhost::browser {

namespace {

// Installs the bridge once per document (a fixed, non-writable window property) and then the
// objects. Lone surrogates are replaced by U+FFFD before text leaves the page.
constexpr const char* kBridge = R"JS((function (objects) {
  'use strict';
  if (window !== window.top) return;
  let bridge = window.__vhostBridge;
  if (!bridge) {
    const binding = window.__vhostCall;
    if (typeof binding !== 'function') return;
    const pending = new Map();
    let next = 1;
    const wellFormed = (text) => String(text).replace(
      /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
    const encode = (value, depth) => {
      if (depth > 64) throw new TypeError('value nested too deeply');
      if (value === undefined) return ['u'];
      if (value === null) return ['n'];
      switch (typeof value) {
        case 'boolean': return ['b', value];
        case 'number':
          if (Number.isInteger(value) && value >= -2147483648 && value <= 2147483647 &&
              !Object.is(value, -0)) return ['i', value];
          return ['d', Number.isFinite(value) ? value : String(value)];
        case 'string': return ['s', wellFormed(value)];
        case 'object': {
          if (Array.isArray(value)) {
            const items = [];
            for (let i = 0; i < value.length; ++i)
              items.push(i in value ? encode(value[i], depth + 1) : null);
            return ['a', items];
          }
          return ['o', Object.keys(value).map((key) => [wellFormed(key), encode(value[key], depth + 1)])];
        }
        default: return ['u'];
      }
    };
    const decode = (tree) => {
      if (tree === null) return undefined;
      switch (tree[0]) {
        case 'n': return null;
        case 'b': case 'i': case 's': return tree[1];
        case 'd': return typeof tree[1] === 'string' ? Number(tree[1]) : tree[1];
        case 'a': {
          const array = new Array(tree[1].length);
          tree[1].forEach((item, i) => { if (item !== null) array[i] = decode(item); });
          return array;
        }
        case 'o': {
          const object = {};
          for (const [key, item] of tree[1])
            Object.defineProperty(object, key, { value: decode(item), enumerable: true, writable: true, configurable: true });
          return object;
        }
        default: return undefined;
      }
    };
    bridge = Object.freeze({
      call(object, name, args) {
        return new Promise((resolve, reject) => {
          const argument = args.length === 0 ? null : encode(args[0], 0);
          const id = next++;
          pending.set(id, { resolve, reject });
          binding(JSON.stringify({ id, object, function: name, argument }));
        });
      },
      settle(id, ok, payload) {
        const waiting = pending.get(id);
        if (!waiting) return;
        pending.delete(id);
        if (ok) waiting.resolve(decode(payload)); else waiting.reject(new Error(payload));
      },
    });
    Object.defineProperty(window, '__vhostBridge', { value: bridge });
  }
  for (const [objectName, names] of objects) {
    const object = {};
    for (const name of names) object[name] = function (...args) { return bridge.call(objectName, name, args); };
    window[objectName] = object;
  }
}))JS";

}  // namespace

// Example: one object "app" with functions "open" and "close" yields kBridge followed by
// ([["app",["open","close"]]]);, so it runs immediately. An empty vector yields ([]);, which
// installs only the bridge.
std::string PageObjectsScript(const std::vector<PageObjectNames>& objects) {
    std::string list = "[";
    for (const PageObjectNames& object : objects) {
        // Any length above 1 means an entry already follows the opening "[", so a comma is needed.
        if (list.size() > 1) list += ',';
        list += "[" + JsonStringLiteral(object.object) + ",[";
        bool first = true;
        for (const std::string& name : object.functions) {
            if (!first) list += ',';
            first = false;
            list += JsonStringLiteral(name);
        }
        list += "]]";
    }
    return std::string(kBridge) + "(" + list + "]);";
}

// `wire` is inserted as raw script text, so it must already be a JavaScript expression such as
// WriteWireValue's output. "null" resolves the promise with undefined.
std::string ResolveScript(std::int64_t id, const std::string& wire) {
    // The guard makes the script a no-op where the bridge is absent. settle itself ignores ids it
    // is not waiting on.
    return "window.__vhostBridge && window.__vhostBridge.settle(" + std::to_string(id) +
           ", true, " + wire + ");";
}

// The message is quoted through JsonStringLiteral and becomes the rejected Error's message.
std::string RejectScript(std::int64_t id, const std::string& message) {
    return "window.__vhostBridge && window.__vhostBridge.settle(" + std::to_string(id) +
           ", false, " + JsonStringLiteral(message) + ");";
}

}  // namespace vhost::browser
