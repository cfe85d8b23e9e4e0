# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for quillmarte-cli.                      -*- shell-script -*-
#
# The commands, options and fixed values come from the program itself
# (its hidden --complete-* questions), so they follow it as it grows. A Tab
# never opens the vault: titles are offered only after the user has run
# quillmarte-cli-titles, which asks the passphrase then and keeps the titles
# in this shell's memory (never exported, never written to a file) until
# quillmarte-cli-titles --forget or the end of the shell.

# Reads the vault's titles for completion: quillmarte-cli-titles [--folder DIR]
# loads them (the passphrase is asked as for ls, or read from standard input
# given with <), --forget forgets them.
quillmarte-cli-titles()
{
    if [[ $# -eq 1 && $1 == --forget ]]; then
        _quillmarte_cli_titles=()
        return 0
    fi
    # Titles read in a subshell (the end of a pipeline) would be lost with it.
    if ((BASH_SUBSHELL)); then
        echo "quillmarte-cli-titles: run it in the shell itself, not in a pipeline or subshell;" \
            "give the passphrase with < instead of |" >&2
        return 1
    fi
    local lines=() status
    # A process substitution is a pipe: the listing never lands in a file.
    mapfile -t lines < <(command quillmarte-cli "$@" ls)
    wait $! 2>/dev/null
    status=$?
    [[ $status -eq 0 ]] || return $status
    # Each line is the title, a tab and the user name.
    declare -ga _quillmarte_cli_titles=("${lines[@]%%$'\t'*}")
    return 0
}

# The loaded titles that start with what was typed, for readline to quote.
_quillmarte_cli_title_candidates()
{
    local typed=$1 title
    case $typed in
        \"*) typed=${typed#\"} ;;
        \'*) typed=${typed#\'} ;;
        *) typed=${typed//\\/} ;;
    esac
    for title in "${_quillmarte_cli_titles[@]}"; do
        [[ $title == "$typed"* ]] && COMPREPLY+=("$title")
    done
    # Readline quotes each candidate as it quotes file names: spaces, quotes
    # and an opened quote all come out right.
    ((${#COMPREPLY[@]})) && compopt -o filenames 2>/dev/null
    return 0
}

# What a value of the option takes: the fixed values the program names, or
# files or folders by the value's name.
_quillmarte_cli_value()
{
    local program=$1 command=$2 option=$3 value_name=$4 values
    if [[ -n $command ]]; then
        values=$("$program" "$command" --complete-values "$option" 2>/dev/null </dev/null)
        if [[ -n $values ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
            return 0
        fi
    fi
    case $value_name in
        DIR) _filedir -d ;;
        FILE) _filedir ;;
    esac
    return 0
}

_quillmarte_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local program=${words[0]} line name i
    __expand_tilde_by_ref program
    local -A takes_value=()
    local options=() command='' command_index=0

    # The options before the command, then the command.
    while IFS=$'\t' read -r name line; do
        [[ -n $name ]] || continue
        options+=("$name")
        [[ -n $line ]] && takes_value[$name]=$line
    done < <("$program" --complete-options 2>/dev/null </dev/null)
    for ((i = 1; i < cword; i++)); do
        if [[ -n ${words[i]} && -n ${takes_value[${words[i]}]-} ]]; then
            ((i++))
        elif [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            command_index=$i
            break
        fi
    done

    if [[ -n $command ]]; then
        options=()
        takes_value=()
        while IFS=$'\t' read -r name line; do
            [[ -n $name ]] || continue
            options+=("$name")
            [[ -n $line ]] && takes_value[$name]=$line
        done < <("$program" "$command" --complete-options 2>/dev/null </dev/null)
    fi

    # The value of an option: after it, or after its "=".
    if [[ -n $prev && -n ${takes_value[$prev]-} ]]; then
        _quillmarte_cli_value "$program" "$command" "$prev" "${takes_value[$prev]}"
        return
    fi
    $split && return

    # Which argument of the command this is; "--" ends the options.
    local position=0 after_dashes=false
    if [[ -n $command ]]; then
        for ((i = command_index + 1; i < cword; i++)); do
            if $after_dashes; then
                ((position++))
            elif [[ ${words[i]} == -- ]]; then
                after_dashes=true
            elif [[ -n ${words[i]} && -n ${takes_value[${words[i]}]-} ]]; then
                ((i++))
            elif [[ ${words[i]} != -* ]]; then
                ((position++))
            fi
        done
    fi

    if [[ $cur == -* ]] && ! $after_dashes; then
        mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
        return
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("$program" --complete-commands 2>/dev/null </dev/null)" -- "$cur")
        return
    fi

    local arguments=()
    mapfile -t arguments < <("$program" "$command" --complete-arguments 2>/dev/null </dev/null)
    case ${arguments[position]-} in
        TITLE\|ID) _quillmarte_cli_title_candidates "$cur" ;;
        FILE) _filedir ;;
        DIR) _filedir -d ;;
    esac
} &&
    complete -F _quillmarte_cli quillmarte-cli

# ex: filetype=sh
