/* The floor for the engine's timings: the least work any extraction of the
 * bench/peers documents can do.
 *
 *     floor DOCUMENT
 *
 * reads DOCUMENT (doc.txt of make_documents.py) and writes into the current
 * directory the module that NORK_2 writes for it, byte for byte. It reads no
 * settings file, writes no report, and checks nothing the document's known
 * shape already promises: a stub opens with a command line at column 0,
 * "(*** NAME [#OPTION...] ***)", and closes with "(*** ENDOF ***)"; its other
 * lines are code lines or slots, "(*** NAME [#MULTIPLE] ***)" after some
 * blanks; the main stub names its module with #FILE "NAME". The pieces of a
 * name are joined in document order, and a slot's expansion is shifted right
 * by the slot's column, which adds up down the tree. A module file that
 * already holds the module is left as it is. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { TABLE_SIZE = 1 << 16, MAX_DEPTH = 64 };

/* One line of a stub: code (text, length) or a slot (name index, column). */
typedef struct {
  const char* text;
  int length; /* -1 for a slot */
  int name;   /* the slot's name */
  int column; /* the slot's column */
  int next;   /* the next line of the same name, across its pieces; -1 at the end */
} Line;

typedef struct {
  const char* text;
  int length;
  int first, last; /* its lines, chained through Line.next; -1 while it has none */
} Name;

static Line* lines;
static int line_count;
static Name* names;
static int name_count;
static int table[TABLE_SIZE]; /* name index + 1; 0 is free */

static char* out;
static size_t out_length, out_capacity;

static void fail(const char* what) {
  fprintf(stderr, "floor: %s\n", what);
  exit(2);
}

static int name_of(const char* text, int length) {
  uint32_t hash = 2166136261u;
  for (int i = 0; i < length; i++) hash = (hash ^ (unsigned char)text[i]) * 16777619u;
  for (uint32_t slot = hash & (TABLE_SIZE - 1);; slot = (slot + 1) & (TABLE_SIZE - 1)) {
    int at = table[slot] - 1;
    if (at < 0) {
      if (name_count >= TABLE_SIZE / 2) fail("too many names");
      names[name_count] = (Name){text, length, -1, -1};
      table[slot] = ++name_count;
      return name_count - 1;
    }
    if (names[at].length == length && memcmp(names[at].text, text, (size_t)length) == 0) return at;
  }
}

/* The name of the command line at p ("(*** " already seen at p): it ends
 * before " #" or " ***)". */
static int command_name(const char* p, const char* end) {
  const char *start = p + 5, *q = start;
  while (q + 1 < end && !(q[0] == ' ' && (q[1] == '#' || q[1] == '*'))) q++;
  return name_of(start, (int)(q - start));
}

static void append(int name, Line line) {
  line.next = -1;
  lines[line_count] = line;
  if (names[name].last < 0)
    names[name].first = line_count;
  else
    lines[names[name].last].next = line_count;
  names[name].last = line_count++;
}

static void reserve(size_t more) {
  if (out_length + more <= out_capacity) return;
  while (out_length + more > out_capacity) out_capacity = out_capacity ? 2 * out_capacity : 1 << 20;
  out = realloc(out, out_capacity);
  if (!out) fail("out of memory");
}

static void expand(int name, int indent, int depth) {
  if (depth > MAX_DEPTH) fail("slots nested too deeply");
  for (int i = names[name].first; i >= 0; i = lines[i].next) {
    const Line* line = &lines[i];
    if (line->length < 0) {
      expand(line->name, indent + line->column, depth + 1);
      continue;
    }
    reserve((size_t)indent + (size_t)line->length + 1);
    memset(out + out_length, ' ', (size_t)indent);
    memcpy(out + out_length + indent, line->text, (size_t)line->length);
    out_length += (size_t)indent + (size_t)line->length;
    out[out_length++] = '\n';
  }
}

/* Whether the file at path holds exactly the module: a module that did not
 * change is left alone, as NORK_2 leaves it. */
static int same_as_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  int same = 0;
  if (fseek(file, 0, SEEK_END) == 0 && ftell(file) == (long)out_length) {
    char* old = malloc(out_length + 1);
    rewind(file);
    same =
        old && fread(old, 1, out_length, file) == out_length && memcmp(old, out, out_length) == 0;
    free(old);
  }
  fclose(file);
  return same;
}

static void write_file(const char* path) {
  FILE* file = fopen(path, "wb");
  if (!file || fwrite(out, 1, out_length, file) != out_length || fclose(file) != 0)
    fail("cannot write the module");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor DOCUMENT\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) fail("cannot open the document");
  fseek(in, 0, SEEK_END);
  long size = ftell(in);
  fseek(in, 0, SEEK_SET);
  char* text = malloc((size_t)size + 1);
  if (!text || fread(text, 1, (size_t)size, in) != (size_t)size) fail("cannot read the document");
  fclose(in);
  const char* end = text + size;

  /* At most one stored line per two bytes of document. */
  lines = malloc(sizeof(Line) * ((size_t)size / 2 + 1));
  names = malloc(sizeof(Name) * (TABLE_SIZE / 2));
  if (!lines || !names) fail("out of memory");

  int current = -1, root = -1;
  const char* module = NULL;
  int module_length = 0;
  for (const char* p = text; p < end;) {
    const char* eol = memchr(p, '\n', (size_t)(end - p));
    if (!eol) eol = end;
    int length = (int)(eol - p);
    if (current < 0) {
      if (length > 5 && memcmp(p, "(*** ", 5) == 0) {
        current = command_name(p, eol);
        const char* file = root < 0 ? strstr(p, "#FILE \"") : NULL;
        if (file && file < eol) {
          root = current;
          module = file + 7;
          module_length = (int)((const char*)memchr(module, '"', (size_t)(eol - module)) - module);
        }
      }
    } else if (length == 15 && memcmp(p, "(*** ENDOF ***)", 15) == 0) {
      current = -1;
    } else {
      int column = 0;
      while (column < length && p[column] == ' ') column++;
      if (length - column > 5 && memcmp(p + column, "(*** ", 5) == 0)
        append(current, (Line){NULL, -1, command_name(p + column, eol), column, 0});
      else
        append(current, (Line){p, length, 0, 0, 0});
    }
    p = eol + 1;
  }
  if (root < 0 || module_length <= 0) fail("no main stub with #FILE");

  expand(root, 0, 0);
  char path[256];
  if (module_length >= (int)sizeof path) fail("module name too long");
  memcpy(path, module, (size_t)module_length);
  path[module_length] = '\0';
  if (!same_as_file(path)) write_file(path);
  return 0;
}
