# SPDX-License-Identifier: AGPL-3.0-or-later
# bash completion for quillaret-cli

_quillaret_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="ephemeris month search cities nearest ics"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) command="${words[i]}"; break ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --output)
            _filedir
            return ;;
        --events)
            # A comma-separated list: complete the part after the last comma.
            local prefix="" part="$cur"
            if [[ $cur == *,* ]]; then
                prefix="${cur%,*},"
                part="${cur##*,}"
            fi
            COMPREPLY=($(compgen -P "$prefix" -W "phases void ingress days" -- "$part"))
            compopt -o nospace 2>/dev/null
            return ;;
        --sign)
            COMPREPLY=($(compgen -W "$(seq -1 12)" -- "$cur"))
            return ;;
        --lunar-day)
            COMPREPLY=($(compgen -W "$(seq 0 31)" -- "$cur"))
            return ;;
        --at | --from | --to | --lon | --lat | --city | --results)
            # A value of the user's own.
            return ;;
    esac

    local place="--city --lon --lat"
    local options="--help --verbose"
    case $command in
        ephemeris) options+=" --at $place" ;;
        month) options+=" $place" ;;
        search) options+=" --from --lunar-day --sign --results $place" ;;
        cities) ;;
        nearest) options+=" --lon --lat" ;;
        ics) options+=" --from --to --events --output $place" ;;
        *) return ;;
    esac
    # month and cities take a plain argument first; the rest only options.
    if [[ $cur == -* || ($command != month && $command != cities) ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    fi
}
complete -F _quillaret_cli quillaret-cli
