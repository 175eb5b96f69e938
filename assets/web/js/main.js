// Widget wiring shared by the catalogue pages.
var lazyLoader = null;

// The star display's filled width follows from the value once the empty stars' content-to-outer
// width factor is known, and that factor is the same for every display of one look. Measured per
// input, and written through jQuery (which reads the computed box model back), it forced a style
// and layout pass per rating while the page was being set up: measure once per look, write the
// width straight to the element (the filled stars have no padding or border to allow for).
(function () {
    var Rating = $.fn.rating && $.fn.rating.Constructor;
    if (!Rating) {
        return;
    }
    var factors = {};
    // Without padding and border the content box is the outer box: no layout needed to know.
    function hasNoBoxEdges(element) {
        var style = window.getComputedStyle(element);
        return ['paddingLeft', 'paddingRight', 'borderLeftWidth', 'borderRightWidth'].every(
            function (edge) {
                return parseFloat(style[edge]) === 0;
            });
    }
    Rating.prototype.getWidthFromValue = function (val) {
        var self = this, min = self.min, max = self.max, look, factor, $r, w;
        if (!val || val <= min || min === max) {
            return 0;
        }
        if (val >= max) {
            return 100;
        }
        look = self.$container ? self.$container.attr('class') : '';
        factor = factors[look];
        if (factor === undefined) {
            $r = self.$emptyStars;
            if (hasNoBoxEdges($r[0])) {
                factor = 1;
            } else {
                w = $r.outerWidth();
                factor = w ? $r.width() / w : 1;
            }
            factors[look] = factor;
        }
        return (val - min) * factor * 100 / (max - min);
    };
    Rating.prototype._initHighlight = function (v) {
        var self = this, w, cap = self._getCaption();
        if (!v) {
            v = self.$element.val();
        }
        w = self.getWidthFromValue(v) + '%';
        self.$filledStars[0].style.width = w;
        self.cache = {caption: cap, width: w, val: v};
    };
})();

// Every star display of one look has the same star markup, and a caption's title text depends on
// the caption alone: parse each once and clone it, instead of handing jQuery the same HTML string
// to parse again for each of the ratings on a page.
(function () {
    var Rating = $.fn.rating && $.fn.rating.Constructor;
    if (!Rating) {
        return;
    }
    var starNodes = {};
    var captionTexts = {};
    Rating.prototype._getStars = function (type) {
        var star = this[type + 'Star'], key = type + '\n' + this.stars + '\n' + star, node, i;
        node = starNodes[key];
        if (!node) {
            node = document.createElement('span');
            node.className = type + '-stars';
            for (i = 1; i <= this.stars; i++) {
                node.insertAdjacentHTML('beforeend', '<span class="star">' + star + '</span>');
            }
            starNodes[key] = node;
        }
        return node.cloneNode(true);
    };
    Rating.prototype._initCaptionTitle = function () {
        var caption;
        if (!this.showCaptionAsTitle) {
            return;
        }
        caption = String(this.fetchCaption(this.$element.val()));
        if (!Object.prototype.hasOwnProperty.call(captionTexts, caption)) {
            captionTexts[caption] = $(caption).text();
        }
        this.$rating[0].setAttribute('title', captionTexts[caption]);
    };
})();

// The loader tests each picture against the view and starts the ones inside right away, so every
// test after the first start re-did style and layout: one forced layout per picture on a page of a
// hundred covers. Measure every picture first, then start the ones inside the view.
(function () {
    if (typeof LazyLoad === 'undefined') {
        return;
    }
    var loopThroughElements = LazyLoad.prototype._loopThroughElements;
    function isInsideView(box, threshold) {
        var root = document.documentElement;
        var top = box.top - root.clientTop, left = box.left - root.clientLeft;
        return window.innerHeight > top - threshold && top + threshold + box.height > 0 &&
            window.innerWidth > left - threshold && left + threshold + box.width > 0;
    }
    LazyLoad.prototype._loopThroughElements = function (forceDownload) {
        var settings = this._settings, elements = this._elements, isFirstLoop = this._isFirstLoop;
        if (forceDownload || settings.container !== window || !elements || !elements.length) {
            return loopThroughElements.call(this, forceDownload);
        }
        this._isFirstLoop = false;
        var inside = elements.filter(function (element) {
            if (settings.skip_invisible && element.offsetParent === null) {
                return false;
            }
            var rect = element.getBoundingClientRect();
            return isInsideView({top: rect.top, left: rect.left, height: element.offsetHeight,
                                 width: element.offsetWidth}, settings.threshold);
        });
        inside.forEach(function (element) {
            if (isFirstLoop) {
                element.classList.add(settings.class_initial);
            }
            this.load(element);
        }, this);
        if (inside.length) {
            this._elements = elements.filter(function (element) {
                return inside.indexOf(element) < 0;
            });
        }
    };
})();

function initRatings() {
    if (!$.fn.rating) {
        return;
    }
    $('.rating-detail').rating({
        displayOnly: true,
        glyphicon: false,
        ratingClass: 'rating-fa',
        size: 'xs',
        step: 1,
        showClear: false,
        showCaption: false
    });
}

// Setting up a row carousel measures the row and sizes every slide, a layout pass each. The rows
// on screen become carousels at once, in page order; the others once the page has loaded, when
// they come within a screen of the view, so a long home page is not laid out once per row before
// it shows.
function initRowCarousels() {
    var options = {
        lazyLoad: 'ondemand',
        infinite: true,
        slidesToShow: 6,
        slidesToScroll: 6
    };
    var rows = $('.multiple-items').toArray();
    var reach = window.innerHeight || document.documentElement.clientHeight;
    var first = 0;
    while (first < rows.length && rows[first].getBoundingClientRect().top < reach) {
        $(rows[first]).slick(options);
        first += 1;
    }
    rows = rows.slice(first);
    if (!rows.length) {
        return;
    }
    if (typeof IntersectionObserver === 'undefined') {
        $(rows).slick(options);
        return;
    }
    var observers = [];
    function setUp(entries) {
        entries.forEach(function (entry) {
            if (entry.isIntersecting && !$(entry.target).hasClass('slick-initialized')) {
                observers.forEach(function (observer) {
                    observer.unobserve(entry.target);
                });
                $(entry.target).slick(options);
            }
        });
    }
    function observe(margin) {
        var observer = new IntersectionObserver(setUp, {rootMargin: margin});
        observers.push(observer);
        rows.forEach(function (row) {
            if (!$(row).hasClass('slick-initialized')) {
                observer.observe(row);
            }
        });
    }
    // A row that comes into the view itself is set up at once: the page can still move while its
    // fonts and pictures arrive. The rows a screen away wait for the page's pictures: set up
    // while the covers load, they would hold back the page's own load, and nobody sees them yet.
    observe('0px');
    if (document.readyState === 'complete') {
        observe('100% 0px');
    } else {
        window.addEventListener('load', function () {
            setTimeout(function () {
                observe('100% 0px');
            }, 0);
        });
    }
}

$(document).ready(function () {
    // The filter links change the label shown; the search sends the label, never the link.
    $('.search-panel .dropdown-menu').find('a').click(function (e) {
        e.preventDefault();
        $('#search_concept').text($(this).text());
    });

    $('.dropdown').hover(function () {
        $(this).find('.login-inner').stop(true, true).fadeIn('fast');
        $(this).addClass('open');
        $('#overlay').show();
    }, function () {
        $(this).find('.login-inner').stop(true, true).fadeOut('fast');
        $(this).removeClass('open');
        $('#overlay').hide();
    });

    if (typeof LazyLoad !== 'undefined') {
        lazyLoader = new LazyLoad({ elements_selector: '.lazyload' });
    }

    if ($.fn.slick) {
        $('.banner').slick({
            lazyLoad: 'ondemand',
            infinite: true,
            dots: true,
            autoplay: true,
            autoplaySpeed: 2000,
            arrows: false
        });
        initRowCarousels();
    }

    initRatings();

    $('.menu-kategori').click(function () {
        var target = $('#kategori');
        if (target.length) {
            $('html, body').animate({ scrollTop: target.offset().top }, 500);
        }
    });

    if (lazyLoader) {
        lazyLoader.update();
    }
});
