#include "clients/indexform.hpp"

#include "platform/bytes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

namespace clients {

namespace {

// The codes of the form.
constexpr char MARK = '(';
constexpr char STOP = '.';
constexpr char LONG_TEXT = 'T';
constexpr char SHORT_TEXT = 'U';
constexpr char EMPTY_LIST = ']';
constexpr char APPEND = 'a';
constexpr char APPENDS = 'e';
constexpr char FETCH = 'h';
constexpr char LONG_FETCH = 'j';
constexpr char STORE = 'q';
constexpr char LONG_STORE = 'r';
constexpr char SET_ITEM = 's';
constexpr char RECORD = 't';
constexpr char SET_ITEMS = 'u';
constexpr char EMPTY_MAPPING = '}';

// What a code does. A code's long and short forms do the same and differ only in the width of
// the number that follows the code.
enum class Op : std::uint8_t {
    unknown, // not a code of the form
    mark,
    stop,
    text, // the number is the text's length; its characters follow
    empty_list,
    empty_mapping,
    append,
    appends,
    fetch,
    store,
    set_item,
    record,
    set_items,
};

struct CodeForm {
    Op op = Op::unknown;
    std::size_t width = 0; // bytes of the little-endian number after the code: 0, 1 or 4
};

// Every code of the form: what it does and the width of its number. Both the decoder and the
// count of what a program needs read the codes from here.
constexpr std::array<std::pair<char, CodeForm>, 15> CODES = {{
    {MARK, {Op::mark, 0}},
    {STOP, {Op::stop, 0}},
    {LONG_TEXT, {Op::text, 4}},
    {SHORT_TEXT, {Op::text, 1}},
    {EMPTY_LIST, {Op::empty_list, 0}},
    {EMPTY_MAPPING, {Op::empty_mapping, 0}},
    {APPEND, {Op::append, 0}},
    {APPENDS, {Op::appends, 0}},
    {FETCH, {Op::fetch, 1}},
    {LONG_FETCH, {Op::fetch, 4}},
    {STORE, {Op::store, 1}},
    {LONG_STORE, {Op::store, 4}},
    {SET_ITEM, {Op::set_item, 0}},
    {RECORD, {Op::record, 0}},
    {SET_ITEMS, {Op::set_items, 0}},
}};

// CODES by byte value, so that finding a code is one look-up.
constexpr std::array<CodeForm, 256> code_forms() {
    std::array<CodeForm, 256> forms{};
    for (const auto& [code, form] : CODES)
        forms[static_cast<unsigned char>(code)] = form;
    return forms;
}
constexpr std::array<CodeForm, 256> CODE_FORMS = code_forms();

CodeForm form_of(char code) { return CODE_FORMS[static_cast<unsigned char>(code)]; }

// The number of `width` bytes (1 or 4) at `pos`, when the input holds it.
std::optional<std::uint32_t> number_at(std::string_view in, std::size_t pos, std::size_t width) {
    if (width == 1)
        return bytes::u8(in, pos);
    return bytes::u32le(in, pos);
}

// The codes that make a new item, which they push; a fetch pushes an item made before.
bool makes_item(Op op) {
    return op == Op::text || op == Op::empty_list || op == Op::empty_mapping || op == Op::record;
}
bool pushes_item(Op op) { return makes_item(op) || op == Op::fetch; }

// The writer puts at most this many entries between one mark and its set items.
constexpr std::size_t GROUP_SIZE = 1000;

// What decoding may copy out of a file into the index it returns: each text its characters and
// a fixed cost, in all at most COPY_FACTOR bytes per byte of the file and an allowance. A text
// fetched from the memo is copied again for each fetch, so a small file could otherwise ask for
// any amount of memory. The encoder writes every index within the same limit.
constexpr std::size_t COPY_FACTOR = 8;
constexpr std::size_t COPY_OVERHEAD = 32;

std::size_t copy_budget(std::size_t file_size) {
    return COPY_FACTOR * file_size + COPY_OVERHEAD * 64;
}

std::size_t copy_cost(std::string_view text) { return text.size() + COPY_OVERHEAD; }

// The copy cost of a whole index: every key and every text of its entries.
std::size_t copy_cost(const ClientIndex& index) {
    std::size_t cost = 0;
    for (const auto& [key, entry] : index) {
        cost += copy_cost(key) + copy_cost(entry.clientid) + copy_cost(entry.fullname) +
                copy_cost(entry.xguid);
        for (const auto& code : entry.protocols)
            cost += copy_cost(code);
    }
    return cost;
}

// Written in full with a four-byte length, a text takes 5 bytes more than its characters, which
// pay for its copy whatever its length.
static_assert(COPY_FACTOR * 5 >= COPY_OVERHEAD);

// How the encoder writes its texts.
enum class TextForm {
    shared,  // ids and protocol codes in full the first time, fetched from the memo afterwards
    in_full, // every text in full with a four-byte length, so that each pays for its own copy
};

class Encoder {
  public:
    explicit Encoder(TextForm texts) : full_texts_(texts == TextForm::in_full) {}

    std::string encode(const ClientIndex& index) {
        out_ += EMPTY_MAPPING;
        store();
        auto it = index.begin();
        std::size_t left = index.size();
        while (it != index.end()) {
            const std::size_t group = std::min(left, GROUP_SIZE);
            left -= group;
            if (group == 1) {
                entry(it->first, it->second);
                out_ += SET_ITEM;
                ++it;
                continue;
            }
            out_ += MARK;
            for (std::size_t n = 0; n < group; ++n, ++it)
                entry(it->first, it->second);
            out_ += SET_ITEMS;
        }
        out_ += STOP;
        return std::move(out_);
    }

  private:
    void text(std::string_view value) {
        if (value.size() < 256 && !full_texts_) {
            out_ += SHORT_TEXT;
            bytes::put_u8(out_, static_cast<std::uint8_t>(value.size()));
        } else {
            out_ += LONG_TEXT;
            bytes::put_u32le(out_, static_cast<std::uint32_t>(value.size()));
        }
        out_ += value;
    }

    std::uint32_t store() {
        const std::uint32_t number = next_memo_++;
        if (number < 256) {
            out_ += STORE;
            bytes::put_u8(out_, static_cast<std::uint8_t>(number));
        } else {
            out_ += LONG_STORE;
            bytes::put_u32le(out_, number);
        }
        return number;
    }

    void fetch(std::uint32_t number) {
        if (number < 256) {
            out_ += FETCH;
            bytes::put_u8(out_, static_cast<std::uint8_t>(number));
        } else {
            out_ += LONG_FETCH;
            bytes::put_u32le(out_, number);
        }
    }

    // Ids and protocol codes: in full and stored the first time, fetched afterwards. Texts
    // shorter than two bytes are always written in full. The memo number, when there is one.
    std::optional<std::uint32_t> shared_text(const std::string& value, bool remember = true) {
        if (value.size() < 2 || full_texts_) {
            text(value);
            return std::nullopt;
        }
        if (const auto known = shared_.find(value); known != shared_.end()) {
            fetch(known->second);
            return known->second;
        }
        text(value);
        const std::uint32_t number = store();
        if (remember)
            shared_[value] = number;
        return number;
    }

    void entry(const std::string& key, const IndexEntry& value) {
        // Keys are unique, so the key's own memo number is all the first field needs; only the
        // protocol codes (and an id that differs from its key) go through the memo table.
        const auto key_memo = shared_text(key, false);
        out_ += MARK;
        if (key_memo && value.clientid == key)
            fetch(*key_memo);
        else
            shared_text(value.clientid);
        text(value.fullname);
        text(value.xguid);
        out_ += EMPTY_LIST;
        if (!value.protocols.empty()) {
            store();
            if (value.protocols.size() == 1) {
                shared_text(value.protocols.front());
                out_ += APPEND;
            } else {
                out_ += MARK;
                for (const auto& code : value.protocols)
                    shared_text(code);
                out_ += APPENDS;
            }
        }
        out_ += RECORD;
        store();
    }

    const bool full_texts_;
    std::string out_;
    std::uint32_t next_memo_ = 1;
    std::map<std::string, std::uint32_t> shared_;
};

// The decoder keeps every item it makes in one arena and refers to them by number, so that a
// memo fetch shares the item as the writer meant and an item that contains itself costs nothing.
// Its working memory is bounded by the size of the input: a file made of one code repeated could
// otherwise ask for dozens of bytes per byte.
enum class Kind : std::uint8_t { text, list, record, mapping };

// No cell; also the mark on the stack.
constexpr std::uint32_t NONE = 0xFFFFFFFF;

struct Item {
    Kind kind;
    std::uint32_t count = 0;   // list, record, mapping: elements (keys and values); text: length
    std::uint32_t head = NONE; // list, record, mapping: first cell; text: offset in the input
    std::uint32_t tail = NONE; // list, record, mapping: last cell
};

// One element of a list, record or mapping, chained in order.
struct Cell {
    std::uint32_t item;
    std::uint32_t next = NONE;
};

// The working memory the decoder may use: four bytes per byte of input and a megabyte.
constexpr std::uint64_t WORK_FACTOR = 4;
constexpr std::uint64_t WORK_ALLOWANCE = 1 << 20;
// The cost of one memo number that does not follow the numbers before it (a tree node).
constexpr std::uint64_t SPARSE_MEMO_COST = 64;

// How many items and stack pushes the program makes at most, found by walking its codes and
// operands up to its first stop code. Every cell comes from one popped push.
struct Needs {
    std::uint64_t items = 0;
    std::uint64_t pushes = 0;
};

Needs count_needs(std::string_view in) {
    Needs needs;
    for (std::size_t pos = 0; pos < in.size();) {
        const CodeForm form = form_of(in[pos++]);
        if (form.op == Op::unknown || form.op == Op::stop)
            return needs; // the decoder stops or fails here
        if (form.op == Op::text) {
            const auto length = number_at(in, pos, form.width);
            if (!length)
                return needs;
            pos += *length;
        }
        pos += form.width;
        if (makes_item(form.op))
            ++needs.items;
        if (pushes_item(form.op))
            ++needs.pushes;
    }
    return needs;
}

class Decoder {
  public:
    explicit Decoder(std::string_view bytes) : in_(bytes) {}

    DecodedIndex run() {
        if (!reserve())
            return {std::nullopt, error_};
        std::optional<std::uint32_t> result;
        while (!result && error_.empty()) {
            if (pos_ == in_.size())
                return fail("missing stop code");
            result = step(static_cast<char>(in_[pos_++]));
        }
        if (!error_.empty())
            return {std::nullopt, error_};
        return convert(*result);
    }

  private:
    // Sets the arena aside at once, when the program's codes allow it within the bound.
    bool reserve() {
        if (in_.size() >= NONE) {
            fail("the index is too large");
            return false;
        }
        work_limit_ = WORK_FACTOR * in_.size() + WORK_ALLOWANCE;
        const Needs needs = count_needs(in_);
        if (!charge_work(needs.items * sizeof(Item) + needs.pushes * sizeof(Cell)))
            return false;
        items_.reserve(needs.items);
        cells_.reserve(needs.pushes);
        return true;
    }

    // Counts `bytes` more of working memory; false, failing, past its bound.
    bool charge_work(std::uint64_t bytes) {
        if (bytes > work_limit_ - work_used_) {
            fail("the index needs more memory than its size allows");
            return false;
        }
        work_used_ += bytes;
        return true;
    }

    // Grows `list` by one value. A full list moves to storage twice its size, which is counted
    // whole: for a moment both are held.
    template <typename T> bool add(std::vector<T>& list, T value) {
        if (list.size() == list.capacity() &&
            !charge_work(2 * std::max<std::uint64_t>(list.capacity(), 8) * sizeof(T)))
            return false;
        list.push_back(value);
        return true;
    }

    // Runs one code; the result item once the stop code is reached.
    std::optional<std::uint32_t> step(char code) {
        const CodeForm form = form_of(code);
        switch (form.op) {
        case Op::unknown:
            fail("unknown code " + std::to_string(static_cast<unsigned char>(code)) + " at byte " +
                 std::to_string(pos_ - 1));
            break;
        case Op::mark:
            add(stack_, NONE);
            break;
        case Op::stop:
            if (const auto top = peek())
                return *top;
            break;
        case Op::text:
            push_text(operand(form.width));
            break;
        case Op::empty_list:
            push_new(Item{Kind::list});
            break;
        case Op::empty_mapping:
            push_new(Item{Kind::mapping});
            break;
        case Op::append:
            append(pop_item());
            break;
        case Op::appends:
            append_many(pop_to_mark());
            break;
        case Op::fetch:
            fetch(operand(form.width));
            break;
        case Op::store:
            store(operand(form.width));
            break;
        case Op::set_item:
            set_item();
            break;
        case Op::record:
            make_record(pop_to_mark());
            break;
        case Op::set_items:
            set_items(pop_to_mark());
            break;
        }
        return std::nullopt;
    }

    DecodedIndex fail(const std::string& why) {
        if (error_.empty())
            error_ = why;
        return {std::nullopt, error_};
    }

    std::optional<std::uint32_t> operand(std::size_t width) {
        const auto value = number_at(in_, pos_, width);
        if (!value) {
            fail("operand runs past the end");
            return std::nullopt;
        }
        pos_ += width;
        return value;
    }

    std::optional<std::uint32_t> peek() {
        if (stack_.empty() || stack_.back() == NONE) {
            fail("stack underflow at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        return stack_.back();
    }

    std::optional<std::uint32_t> pop_item() {
        const auto top = peek();
        if (top)
            stack_.pop_back();
        return top;
    }

    // The stack's entries above its last mark, oldest first; the mark goes with them.
    struct Popped {
        std::size_t from = 0, to = 0; // positions on the stack, read before it is cut
    };

    std::optional<Popped> pop_to_mark() {
        std::size_t at = stack_.size();
        while (at > 0 && stack_[at - 1] != NONE)
            --at;
        if (at == 0) {
            fail("no mark on the stack at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        return Popped{at, stack_.size()};
    }

    // Ends a pop_to_mark() once its entries are taken.
    void drop(const Popped& popped) { stack_.resize(popped.from - 1); }

    // The item on top when it is of `kind`.
    std::optional<std::uint32_t> top_of(Kind kind) {
        const auto top = peek();
        if (!top)
            return std::nullopt;
        if (items_[*top].kind != kind) {
            fail("wrong kind of item on the stack at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        return top;
    }

    void push_new(Item item) {
        const auto number = static_cast<std::uint32_t>(items_.size());
        if (add(items_, item))
            add(stack_, number);
    }

    void push_text(std::optional<std::uint32_t> length) {
        if (!length)
            return;
        if (*length > in_.size() - pos_) {
            fail("text runs past the end");
            return;
        }
        push_new(Item{Kind::text, *length, static_cast<std::uint32_t>(pos_)});
        pos_ += *length;
    }

    // Chains `element` onto the end of `container`.
    void chain(std::uint32_t container, std::uint32_t element) {
        const auto cell = static_cast<std::uint32_t>(cells_.size());
        if (!add(cells_, Cell{element}))
            return;
        Item& item = items_[container];
        if (item.tail == NONE)
            item.head = cell;
        else
            cells_[item.tail].next = cell;
        item.tail = cell;
        ++item.count;
    }

    void chain_popped(std::uint32_t container, const Popped& popped) {
        for (std::size_t at = popped.from; at < popped.to; ++at)
            chain(container, stack_[at]);
        drop(popped);
    }

    void append(std::optional<std::uint32_t> item) {
        if (!item)
            return;
        if (const auto list = top_of(Kind::list))
            chain(*list, *item);
    }

    // The item just below the mark of `popped` when it is of `kind`: the list or mapping that
    // the popped entries go into.
    std::optional<std::uint32_t> below_mark(const Popped& popped, Kind kind) {
        const std::size_t mark = popped.from - 1;
        if (mark == 0 || stack_[mark - 1] == NONE) {
            fail("stack underflow at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        const std::uint32_t item = stack_[mark - 1];
        if (items_[item].kind != kind) {
            fail("wrong kind of item on the stack at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        return item;
    }

    void append_many(std::optional<Popped> popped) {
        if (!popped)
            return;
        if (const auto list = below_mark(*popped, Kind::list))
            chain_popped(*list, *popped);
    }

    void fetch(std::optional<std::uint32_t> number) {
        if (!number)
            return;
        std::uint32_t item = *number < dense_.size() ? dense_[*number] : NONE;
        if (item == NONE)
            if (const auto found = sparse_.find(*number); found != sparse_.end())
                item = found->second;
        if (item == NONE) {
            fail("fetch of unset memo " + std::to_string(*number));
            return;
        }
        add(stack_, item);
    }

    // Numbers that follow the ones before them, as every writer gives them, live in a plain
    // table; any other number in a tree, so that one large number costs no large table.
    void store(std::optional<std::uint32_t> number) {
        if (!number)
            return;
        const auto top = peek();
        if (!top)
            return;
        if (*number < dense_.size()) {
            dense_[*number] = *top;
        } else if (*number == dense_.size() + 1 || *number == dense_.size()) {
            if (*number > dense_.size())
                add(dense_, NONE);
            add(dense_, *top);
        } else if (sparse_.count(*number) || charge_work(SPARSE_MEMO_COST)) {
            sparse_[*number] = *top;
        }
    }

    void set_item() {
        const auto value = pop_item();
        const auto key = value ? pop_item() : std::nullopt;
        if (!key)
            return;
        if (const auto mapping = top_of(Kind::mapping)) {
            chain(*mapping, *key);
            chain(*mapping, *value);
        }
    }

    void make_record(std::optional<Popped> popped) {
        if (!popped)
            return;
        const auto number = static_cast<std::uint32_t>(items_.size());
        if (!add(items_, Item{Kind::record}))
            return;
        chain_popped(number, *popped);
        add(stack_, number);
    }

    void set_items(std::optional<Popped> popped) {
        if (!popped)
            return;
        if ((popped->to - popped->from) % 2 != 0) {
            fail("key without a value at byte " + std::to_string(pos_ - 1));
            return;
        }
        if (const auto mapping = below_mark(*popped, Kind::mapping))
            chain_popped(*mapping, *popped);
    }

    // The elements of a list, record or mapping, in order.
    std::vector<std::uint32_t> elements(std::uint32_t container) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t cell = items_[container].head; cell != NONE; cell = cells_[cell].next)
            out.push_back(cells_[cell].item);
        return out;
    }

    std::optional<std::string_view> text_of(std::uint32_t at) const {
        if (items_[at].kind != Kind::text)
            return std::nullopt;
        return in_.substr(items_[at].head, items_[at].count);
    }

    bool is_sequence(std::uint32_t at) const {
        return items_[at].kind == Kind::list || items_[at].kind == Kind::record;
    }

    // Counts the copy of `text` into the index; false, failing, past the copy budget. Shared
    // items may be reached many times over; copying them out may cost no more than a fixed
    // multiple of the input, so a small file can never ask for unbounded memory.
    bool charge_copy(std::string_view text) {
        const std::size_t cost = copy_cost(text);
        if (cost > copy_left_) {
            fail("the index refers to its items too often");
            return false;
        }
        copy_left_ -= cost;
        return true;
    }

    // The result must be a mapping from texts to four fields: three texts and a list of texts.
    DecodedIndex convert(std::uint32_t root) {
        if (items_[root].kind != Kind::mapping)
            return fail("the index is not a mapping");
        copy_left_ = copy_budget(in_.size());
        ClientIndex index;
        for (std::uint32_t cell = items_[root].head; cell != NONE;) {
            const auto key = text_of(cells_[cell].item);
            const std::uint32_t value = cells_[cells_[cell].next].item;
            cell = cells_[cells_[cell].next].next;
            if (!key || !is_sequence(value) || items_[value].count != 4)
                return fail("an index entry is not a client id with four fields");
            const auto fields = elements(value);
            const auto id = text_of(fields[0]);
            const auto name = text_of(fields[1]);
            const auto guid = text_of(fields[2]);
            if (!id || !name || !guid || !is_sequence(fields[3]))
                return fail("an index entry has fields of the wrong kind");
            if (!charge_copy(*key) || !charge_copy(*id) || !charge_copy(*name) ||
                !charge_copy(*guid))
                return {std::nullopt, error_};
            IndexEntry entry{std::string(*id), std::string(*name), std::string(*guid), {}};
            for (std::uint32_t code = items_[fields[3]].head; code != NONE;
                 code = cells_[code].next) {
                const auto text = text_of(cells_[code].item);
                if (!text)
                    return fail("a protocol class is not a text");
                if (!charge_copy(*text))
                    return {std::nullopt, error_};
                entry.protocols.emplace_back(*text);
            }
            // The writer emits keys in order, so the end is nearly always the right place.
            index.insert_or_assign(index.end(), std::string(*key), std::move(entry));
        }
        return {std::move(index), {}};
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Item> items_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> dense_;              // memo number -> item, NONE where unset
    std::map<std::uint32_t, std::uint32_t> sparse_; // memo numbers beyond the table
    std::string error_;
    // Two bounds, each charged on its own: the working memory of the run (arena, stack, memo),
    // and what the finished index may copy out of the input (convert()).
    std::uint64_t work_limit_ = 0, work_used_ = 0;
    std::size_t copy_left_ = 0;
};

} // namespace

std::string encode_index(const ClientIndex& index) {
    std::string bytes = Encoder(TextForm::shared).encode(index);
    // A text fetched again and again (a protocol code listed many times over) costs a copy for
    // every two bytes of the file, which the file's size may not pay for.
    if (copy_cost(index) > copy_budget(bytes.size()))
        bytes = Encoder(TextForm::in_full).encode(index);
    return bytes;
}

DecodedIndex decode_index(std::string_view bytes) { return Decoder(bytes).run(); }

} // namespace clients
