// Helpers shared by the stand-in cloud's pages: calling the add-on's "ACAPI" object with a log
// of every call, the status line, small DOM builders, and the project's catalogues as options.
//
// Every page keeps `window.__log` (one entry {fn, arg, answer} or {fn, arg, error} per ACAPI
// call, in the order of the calls; an entry with neither is still waiting for its answer), `window.__scripts` (the add-on's scripts the page ran,
// {name, arg}), `window.__pending` (calls not answered yet) and `window.__ready` (true once the
// page has loaded its data), so that a test driving the page can read what happened.
"use strict";

window.__log = [];
window.__scripts = [];
window.__pending = 0;
window.__ready = false;
// The answered calls of one function, for a driver that waits for them: __calls("getIssues").
window.__calls = (fn) => window.__log.filter((e) => e.fn === fn && ("answer" in e || "error" in e));
// What the page's calls came to, once per function in call order: "name" when it was answered,
// "name!<error>" when it failed.
window.__journal = () => Pages.journalEntries();
window.__answered = () => [...new Set(window.__log.filter((e) => "answer" in e || "error" in e)
                                          .map((e) => ("error" in e ? e.fn + "!" + e.error : e.fn)))];

const Pages = (() => {
    const byId = (id) => document.getElementById(id);

    // A text answer of a page function holds JSON, or "" when the add-on had nothing to give;
    // the empty and no-value answers arrive as undefined or null.
    function parse(answer) {
        if (answer === undefined || answer === null || answer === "") return null;
        if (typeof answer !== "string") return answer;
        try {
            return JSON.parse(answer);
        } catch (e) {
            return null;
        }
    }

    // The reason of the last failed call, until the next status: a page's own error message
    // after that call keeps the reason.
    let failure = null;

    function setStatus(text, kind) {
        const line = byId("status");
        if (kind === "error" && failure && !text.startsWith(failure)) text += " (" + failure + ")";
        failure = null;
        if (!line) return;
        line.textContent = text;
        line.className = "status " + (kind || "ok");
    }

    // Tokens never go into the log: a test sees only whether one was there and how long it is.
    function forLog(fn, answer) {
        if (fn !== "getAuthInfos" || typeof answer !== "string" || answer === "") return answer;
        const info = parse(answer);
        if (!info) return "<hidden>";
        for (const key of ["Token", "RefreshToken"]) {
            if (typeof info[key] === "string" && info[key] !== "")
                info[key] = "<hidden: " + info[key].length + " characters>";
        }
        return JSON.stringify(info);
    }

    // Calls ACAPI.<fn>(arg) (without an argument when arg is undefined), logs the outcome and
    // answers the raw answer, or undefined when the call failed; it never throws, so a failed
    // call shows in the status line and the log instead of ending the page's script.
    async function call(fn, arg) {
        const entry = {fn: fn, arg: arg};
        window.__log.push(entry);
        window.__pending++;
        try {
            const api = window.ACAPI;
            if (!api || typeof api[fn] !== "function") {
                throw new Error("ACAPI." + fn + " is not available");
            }
            const answer = await (arg === undefined ? api[fn]() : api[fn](arg));
            // An empty or no-value answer is logged as null, so the entry shows it came.
            entry.answer = answer === undefined ? null : forLog(fn, answer);
            journal(fn, entry.answer);
            return answer;
        } catch (e) {
            entry.error = String(e && e.message ? e.message : e);
            setStatus(fn + " failed: " + entry.error, "error");
            failure = fn + " failed: " + entry.error;
            return undefined;
        } finally {
            window.__pending--;
        }
    }

    // Every answered call of every page of this site, in the site's local storage, so a driver
    // can read the answers of calls that closed their own window: window.__journal() in any
    // page. Long answers (pictures) are cut short. Each entry is an item of its own, under a key
    // no other page writes: pages in other processes answer at the same time, and reading,
    // changing and writing back one shared list would lose their entries.
    const journalPrefix = "__journal:";
    const journalPage = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2);
    let journalCount = 0;

    function journal(fn, answer) {
        try {
            const text = typeof answer === "string" && answer.length > 200
                             ? answer.slice(0, 200) + "…" : answer;
            const n = journalCount++;
            localStorage.setItem(journalPrefix + journalPage + ":" + n, JSON.stringify({
                fn: fn, answer: text, page: location.pathname,
                at: performance.timeOrigin + performance.now(), from: journalPage, n: n,
            }));
        } catch (e) {
            // no storage: the page's own log still has the call
        }
    }

    // The journal in call order: by time, then by page and by each page's own order.
    function journalEntries() {
        const entries = [];
        for (let i = 0; i < localStorage.length; i++) {
            const key = localStorage.key(i);
            if (key === null || !key.startsWith(journalPrefix)) continue;
            try {
                entries.push(JSON.parse(localStorage.getItem(key)));
            } catch (e) {
                // not an entry of ours
            }
        }
        entries.sort((a, b) => a.at - b.at || (a.from < b.from ? -1 : a.from > b.from ? 1 : 0) ||
                               a.n - b.n);
        return entries.map((e) => ({fn: e.fn, answer: e.answer, page: e.page}));
    }

    // A call whose text argument is the JSON of a page record.
    const callJson = (fn, record) => call(fn, JSON.stringify(record));

    // Records one of the add-on's scripts reaching the page.
    function scriptRan(name, arg) {
        window.__scripts.push({name: name, arg: arg === undefined ? null : arg});
    }

    // "1 issue", "2 issues": a count read as a number of things.
    function count(n, one, many) {
        return n + " " + (n === 1 ? one : (many || one + "s"));
    }

    // el("button", {id: "x", onclick: f}, "Text", child...): attributes starting with "on" are
    // event handlers, "class" and "text" set the class name and text, the rest are attributes.
    function el(tag, attrs, ...children) {
        const node = document.createElement(tag);
        for (const [key, value] of Object.entries(attrs || {})) {
            if (value === undefined || value === null || value === false) continue;
            if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
            else if (key === "class") node.className = value;
            else if (key === "text") node.textContent = value;
            else if (key === "checked" || key === "selected" || key === "disabled")
                node[key] = Boolean(value);
            else if (key === "value") node.value = value;
            else node.setAttribute(key, value === true ? "" : value);
        }
        for (const child of children.flat()) {
            if (child === undefined || child === null || child === false) continue;
            node.append(child instanceof Node ? child : document.createTextNode(String(child)));
        }
        return node;
    }

    function clear(node) {
        while (node.firstChild) node.removeChild(node.firstChild);
        return node;
    }

    // An identifier text reduced to the characters an element id keeps readable.
    const safeId = (text) => String(text).replace(/[^A-Za-z0-9_-]/g, "");

    // Waits for the page and for the "ACAPI" object (the browser control may register it a
    // moment after the page's own scripts ran), then runs the page's start.
    function ready(start) {
        const begin = async () => {
            const deadline = Date.now() + 10000;
            while (!window.ACAPI && Date.now() < deadline) {
                await new Promise((resolve) => setTimeout(resolve, 25));
            }
            if (!window.ACAPI) {
                setStatus("The add-on's ACAPI object is not available.", "error");
                window.__ready = true;
                return;
            }
            try {
                await start();
            } catch (e) {
                setStatus("The page could not start: " + e.message, "error");
            }
            window.__ready = true;
            document.body.dataset.ready = "true";
        };
        if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", begin);
        else begin();
    }

    // Dates: the service writes ISO-8601 texts; the page shows them in the user's pattern from
    // "getLocalDateFormat" (runs of y, m and d, e.g. "dd.mm.yyyy").
    let datePattern = "yyyy-mm-dd";

    async function loadDateFormat() {
        const pattern = await call("getLocalDateFormat");
        if (typeof pattern === "string" && /[ymd]/.test(pattern)) datePattern = pattern;
        return datePattern;
    }

    function formatDate(iso) {
        if (!iso) return "";
        const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
        if (!match) return String(iso);
        const [, year, month, day] = match;
        return datePattern.replace(/y+|m+|d+/g, (run) => {
            if (run[0] === "y") return run.length >= 4 ? year : year.slice(2);
            if (run[0] === "m") return run.length >= 2 ? month : String(Number(month));
            return run.length >= 2 ? day : String(Number(day));
        });
    }

    // "2024-04-15" from an input of type date, as the service's date-time text.
    const dateInputToIso = (value) => (value ? value + "T00:00:00Z" : undefined);
    const isoToDateInput = (iso) => (iso ? String(iso).slice(0, 10) : "");

    const userName = (user) => {
        if (!user) return "";
        const full = [user.FirstName, user.LastName].filter(Boolean).join(" ");
        return full || user.UserName || "user " + user.Id;
    };

    // Fills a select with the items of a catalogue ({Id, Name}); `empty` names a first option
    // without a value. The option matching `selected` is chosen.
    function fillSelect(select, items, selected, empty, label) {
        clear(select);
        if (empty !== undefined) select.append(el("option", {value: ""}, empty));
        for (const item of items || []) {
            const value = String(item.Id);
            select.append(
                el("option", {value: value, selected: String(selected) === value},
                   label ? label(item) : item.Name));
        }
    }

    // The selected value of a select as an integer, or undefined for the empty option.
    function selectedInt(select) {
        return select.value === "" ? undefined : Number(select.value);
    }

    // One checkbox per item ({Id, Name}), ids "<prefix>-<Id>", checked when in `checkedIds`.
    function fillChecks(container, items, prefix, checkedIds) {
        clear(container);
        const checked = new Set((checkedIds || []).map(Number));
        for (const item of items || []) {
            const id = prefix + "-" + safeId(item.Id);
            container.append(
                el("label", {class: "check"},
                   el("input", {type: "checkbox", id: id, value: String(item.Id),
                                checked: checked.has(Number(item.Id))}),
                   " ", item.Name));
        }
    }

    const checkedValues = (container) =>
        Array.from(container.querySelectorAll("input[type=checkbox]:checked")).map((c) => c.value);
    const checkedInts = (container) => checkedValues(container).map(Number);

    // The project's custom attributes as form rows: a select for predefined values, a text
    // field otherwise; ids "<prefix>-<attribute Id>".
    function fillCustomAttributes(container, project, prefix, current, keepOption) {
        clear(container);
        const values = new Map();
        for (const attribute of current || []) values.set(Number(attribute.Id), attribute);
        for (const attribute of project.ProjectCustomAttributes || []) {
            const id = prefix + "-" + attribute.Id;
            const had = values.get(Number(attribute.Id));
            let input;
            if (attribute.Type === "Predefined") {
                input = el("select", {id: id, "data-attribute": attribute.Id, "data-kind": "Predefined"});
                const chosen = had && had.PredefinedValues && had.PredefinedValues[0];
                fillSelect(input, attribute.ProjectCustomAttributeValues, chosen ? chosen.Id : "",
                           keepOption ? "(keep)" : "—");
            } else {
                input = el("input", {id: id, type: "text", "data-attribute": attribute.Id,
                                     "data-kind": "Text",
                                     placeholder: keepOption ? "(keep)" : "",
                                     value: had && had.TextValue ? had.TextValue : ""});
            }
            container.append(el("label", {class: "field"}, el("span", {}, attribute.Name), input));
        }
    }

    // The custom attributes of such rows as the service's attribute values; rows left empty
    // are left out.
    function readCustomAttributes(container) {
        const attributes = [];
        for (const input of container.querySelectorAll("[data-attribute]")) {
            if (input.value === "") continue;
            const id = Number(input.dataset.attribute);
            if (input.dataset.kind === "Predefined") {
                attributes.push({ProjectAttributeId: id, ProjectAttributeValueIds: [Number(input.value)]});
            } else {
                attributes.push({ProjectAttributeId: id, Value: input.value});
            }
        }
        return attributes;
    }

    // The issue form's shared fields (ids "issue-status" ... "issue-custom-attributes") into
    // `issue`, set members only; a field the page does not have is skipped.
    function readIssueFields(issue) {
        const ints = {StatusId: "issue-status", PriorityId: "issue-priority", TypeId: "issue-type",
                      AssignedToUserId: "issue-assignee", ProjectPhaseId: "issue-phase",
                      ProjectZoneId: "issue-zone"};
        for (const [key, id] of Object.entries(ints)) {
            const value = byId(id) ? selectedInt(byId(id)) : undefined;
            if (value !== undefined) issue[key] = value;
        }
        if (byId("issue-group") && byId("issue-group").value) issue.Group = byId("issue-group").value;
        const due = byId("issue-due-date") ? dateInputToIso(byId("issue-due-date").value) : undefined;
        if (due) issue.DueDate = due;
        const lists = {Disciplines: "issue-disciplines", Confidentiality: "issue-teams"};
        for (const [key, id] of Object.entries(lists))
            if (byId(id)) issue[key] = checkedInts(byId(id));
        if (byId("issue-custom-attributes"))
            issue.CustomAttributes = readCustomAttributes(byId("issue-custom-attributes"));
        return issue;
    }

    // Sends the comment written in `textBox` through the function `fn`, addressed by
    // `access(fields)`, then empties the box and shows the list again through `reload`.
    async function addComment(fn, textBox, access, reload) {
        const text = textBox.value.trim();
        if (!text) {
            setStatus("Write a comment first", "error");
            return;
        }
        const comment = parse(await callJson(fn,
            access({Comment: text, MentionedUsers: [], MentionedTeams: []})));
        if (!comment) {
            setStatus("The comment was not added", "error");
            return;
        }
        textBox.value = "";
        await reload();
        setStatus("Comment added");
    }

    // A coloured chip for a status, priority or type ({Name, Color}).
    function chip(item, extraClass) {
        if (!item || !item.Name) return null;
        return el("span", {class: "chip " + (extraClass || ""),
                           style: "--chip:" + (item.Color || "#888")}, item.Name);
    }

    function enable(id, on) {
        const node = byId(id);
        if (node) node.disabled = !on;
    }

    return {
        byId, parse, setStatus, call, callJson, journalEntries, scriptRan, el, clear, safeId,
        ready, count, loadDateFormat, formatDate, dateInputToIso, isoToDateInput, userName,
        fillSelect, selectedInt, fillChecks, checkedValues, checkedInts, fillCustomAttributes,
        readCustomAttributes, readIssueFields, addComment, chip, enable,
    };
})();
