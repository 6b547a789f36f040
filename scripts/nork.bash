# Bash completion for nork: its commands and options, settings files for
# nork menu, documents and syntaxes for nork init, and module names from the
# source map for nork locate and nork stitch. The commands, their options and
# the keys of nork set come from the programs' own help, so that a new
# command or option completes without a change here.

# The modules of the source map NORK_MAP.JSON in the current directory or the
# nearest one above it, one a line (not those no longer produced): paths from
# the map's directory, which nork locate takes from anywhere below it.
_nork_modules() {
  local dir=$PWD
  until [[ -r $dir/NORK_MAP.JSON ]]; do
    [[ -n $dir && $dir != / ]] || return 0
    dir=${dir%/*}
  done
  sed '/"no_longer_produced"/,$d' "$dir/NORK_MAP.JSON" 2>/dev/null |
    grep -o '"module"[[:space:]]*:[[:space:]]*"[^"]*"' |
    sed 's/^"module"[[:space:]]*:[[:space:]]*"\(.*\)"$/\1/'
}

# COMPREPLY gets the lines of standard input that begin with $1.
_nork_reply_lines() {
  local line
  COMPREPLY=()
  while IFS= read -r line; do
    [[ -n $line && $line == "$1"* ]] && COMPREPLY+=("$line")
  done
}

# The options a help text gives: those of its usage lines and the one that
# begins each line of its option list; an option with a value in brackets,
# --x[=a|b], also as --x=a and --x=b.
_nork_help_options() {
  local line word value
  while IFS= read -r line; do
    case $line in
      Usage:* | '       '[a-zA-Z]*) grep -o -- '--[a-z][a-z-]*\(\[=[a-z|]*\]\)\?' <<<"$line" ;;
      ' '*-*)
        word=${line#"${line%%[! ]*}"}
        [[ $word == -?,\ * ]] && word=${word#-?, }
        [[ $word == --[a-z]* ]] && printf '%s\n' "${word%% *}"
        ;;
    esac
  done | while IFS= read -r word; do
    if [[ $word == *'[='*']' ]]; then
      printf '%s\n' "${word%%\[*}"
      value=${word#*\[=}
      value=${value%]}
      local IFS='|'
      for v in $value; do printf '%s\n' "${word%%\[*}=$v"; done
    else
      printf '%s\n' "$word"
    fi
  done | sort -u
}

# The options of nork COMMAND; nork run and nork watch pass the engine's on.
_nork_options() {
  local nork=$1 command=$2
  {
    "$nork" "$command" --help 2>/dev/null </dev/null
    echo "  --help"
    if [[ $command == run || $command == watch ]]; then
      local path
      path=$(type -P "$nork") &&
        "${path%/*}/NORK_2" --help 2>/dev/null </dev/null | grep -v -e '--help' -e '--version'
    fi
  } | _nork_help_options
}

# The commands of nork --help.
_nork_commands() {
  "$1" --help 2>/dev/null </dev/null | sed -n 's/^  nork \([a-z][a-z-]*\).*/\1/p'
}

# The keys of nork set (KEY) or the values a key takes (KEY VALUE: its
# alternatives a|b|c, or FILE when it takes file names), from its help.
_nork_set_keys() {
  "$1" set --help 2>/dev/null </dev/null | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p'
}
_nork_set_values() {
  local form
  form=$("$1" set --help 2>/dev/null </dev/null | sed -n "s/^  $2  *\([^ ]*\).*/\1/p")
  if [[ $form == *'|'* ]]; then
    tr '|' '\n' <<<"$form"
  elif [[ $form == NAME && $2 == syntax ]]; then
    "$1" init --list-syntaxes 2>/dev/null | cut -d' ' -f1
  elif [[ $form == FILE || $form == DIR || $form == *... ]]; then
    echo FILE
  fi
}

_nork() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local nork=${COMP_WORDS[0]} command=${COMP_WORDS[1]-}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$(_nork_commands "$nork") --help --version" -- "$cur")
    return 0
  fi
  # A value after an option that takes a file or a directory.
  case $prev in
    --settings | --map | --deps | --stamp | --svg | --report | --extract | --omit)
      compopt -o filenames 2>/dev/null
      if [[ $command == menu || $prev == --settings ]]; then
        mapfile -t COMPREPLY < <(compgen -G "$cur*.[Ii][Nn][Ii]"; compgen -d -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      return 0
      ;;
    --modules-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
    --syntax)
      mapfile -t COMPREPLY < <(compgen -W "$("$nork" init --list-syntaxes 2>/dev/null |
        cut -d' ' -f1)" -- "$cur")
      return 0
      ;;
  esac
  # --x=VALUE, whether bash split the word at '=' or not.
  local option=
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
    _nork_reply_lines "$option=$cur" < <(_nork_options "$nork" "$command")
    COMPREPLY=("${COMPREPLY[@]#"$option="}")
    return 0
  fi
  if [[ $cur == -* ]]; then
    _nork_reply_lines "$cur" < <(_nork_options "$nork" "$command")
    return 0
  fi
  case $command in
    menu)
      ((COMP_CWORD == 2)) || return 0
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -G "$cur*.[Ii][Nn][Ii]"; compgen -d -- "$cur")
      ;;
    help)
      ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$(_nork_commands "$nork")" -- "$cur")
      ;;
    set)
      # The key is the first word after set and its --settings FILE.
      local key_at=2
      [[ ${COMP_WORDS[2]-} == --settings ]] && key_at=4
      if ((COMP_CWORD == key_at)); then
        mapfile -t COMPREPLY < <(compgen -W "$(_nork_set_keys "$nork")" -- "$cur")
      else
        local values
        values=$(_nork_set_values "$nork" "${COMP_WORDS[key_at]-}")
        if [[ $values == FILE ]]; then
          compopt -o filenames 2>/dev/null
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
          mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
        fi
      fi
      ;;
    locate | stitch)
      _nork_reply_lines "$cur" < <(_nork_modules)
      ;;
    run | watch | clean) ;;
    *)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
  return 0
}

complete -F _nork nork
